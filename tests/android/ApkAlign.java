import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.List;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;

/**
 * An APK's layout for its native libraries, placed and checked. A phone maps a library straight
 * from the APK when it is stored (not compressed) and its data starts at a page boundary; pages
 * are 4 KB or 16 KB, so 16 KB serves both. Debian's zipalign aligns to 4 KB only.
 *
 *   java ApkAlign.java align IN OUT NAME=FILE...
 *       IN's entries, then each FILE stored as NAME with its data at a multiple of 16 KB.
 *       resources.arsc is stored too (Android 11 on requires it); stored entries start at
 *       multiples of 4 bytes, as zipalign makes them.
 *   java ApkAlign.java check APK
 *       prints each lib/ entry's data offset; fails unless every one is stored at a multiple of
 *       16 KB and resources.arsc, if there, is stored at a multiple of 4.
 */
public final class ApkAlign {
    static final int PAGE = 16384;
    static final int WORD = 4;
    static final int LOCAL_HEADER = 30;   // bytes of a local file header before its name
    static final short PADDING_ID = (short) 0xD935;  // the extra field zipalign pads with

    public static void main(String[] args) throws IOException {
        if (args.length >= 3 && args[0].equals("align")) {
            align(Path.of(args[1]), Path.of(args[2]), List.of(args).subList(3, args.length));
        } else if (args.length == 2 && args[0].equals("check")) {
            System.exit(check(Path.of(args[1])) ? 0 : 1);
        } else {
            System.err.println("usage: ApkAlign align IN OUT NAME=FILE... | ApkAlign check APK");
            System.exit(2);
        }
    }

    /** Counts what passes through, so that each entry's offset is known before it is written. */
    static final class Counting extends FilterOutputStream {
        long count;
        Counting(OutputStream out) { super(out); }
        @Override public void write(int b) throws IOException { out.write(b); count++; }
        @Override public void write(byte[] b, int off, int len) throws IOException { out.write(b, off, len); count += len; }
    }

    static void align(Path in, Path out, List<String> libraries) throws IOException {
        try (ZipFile source = new ZipFile(in.toFile());
             Counting counted = new Counting(Files.newOutputStream(out));
             ZipOutputStream zip = new ZipOutputStream(counted)) {
            for (Enumeration<? extends ZipEntry> e = source.entries(); e.hasMoreElements();) {
                ZipEntry entry = e.nextElement();
                byte[] data = source.getInputStream(entry).readAllBytes();
                boolean stored = entry.getMethod() == ZipEntry.STORED || entry.getName().equals("resources.arsc");
                put(zip, counted, entry.getName(), data, stored ? WORD : 0);
            }
            for (String library : libraries) {
                int eq = library.indexOf('=');
                put(zip, counted, library.substring(0, eq), Files.readAllBytes(Path.of(library.substring(eq + 1))), PAGE);
            }
        }
    }

    /** Writes one entry: compressed when alignment is 0, else stored with its data at that multiple. */
    static void put(ZipOutputStream zip, Counting counted, String name, byte[] data, int alignment) throws IOException {
        zip.closeEntry();  // the previous entry's data is out: counted.count is where this header goes
        ZipEntry entry = new ZipEntry(name);
        entry.setTime(315532800000L + 86400000L);  // 1980-01-02: a fixed time inside the zip format's range
        if (alignment > 0) {
            CRC32 crc = new CRC32();
            crc.update(data);
            entry.setMethod(ZipEntry.STORED);
            entry.setSize(data.length);
            entry.setCompressedSize(data.length);
            entry.setCrc(crc.getValue());
            long start = counted.count + LOCAL_HEADER + name.getBytes("UTF-8").length;
            int pad = (int) ((alignment - start % alignment) % alignment);
            if (pad > 0 && pad < 4) pad += alignment;  // an extra field has a 4-byte header
            if (pad > 0) {
                byte[] extra = new byte[pad];
                extra[0] = (byte) PADDING_ID;
                extra[1] = (byte) (PADDING_ID >> 8);
                extra[2] = (byte) (pad - 4);
                extra[3] = (byte) ((pad - 4) >> 8);
                entry.setExtra(extra);
            }
        } else {
            entry.setMethod(ZipEntry.DEFLATED);
        }
        zip.putNextEntry(entry);
        zip.write(data);
    }

    static int u16(byte[] b, int i) { return (b[i] & 0xff) | (b[i + 1] & 0xff) << 8; }
    static long u32(byte[] b, int i) { return u16(b, i) | (long) u16(b, i + 2) << 16; }

    /** Reads the central directory, then each entry's local header, for where its data starts. */
    static boolean check(Path apk) throws IOException {
        byte[] bytes = Files.readAllBytes(apk);
        int end = bytes.length - 22;  // the end-of-central-directory record, after any comment
        while (end >= 0 && u32(bytes, end) != 0x06054b50L) end--;
        if (end < 0) {
            System.err.println(apk + ": not a zip file (no end of central directory)");
            return false;
        }
        int count = u16(bytes, end + 10);
        int at = (int) u32(bytes, end + 16);
        boolean good = true;
        int libraries = 0;
        for (int i = 0; i < count; i++) {
            int method = u16(bytes, at + 10);
            int nameLength = u16(bytes, at + 28);
            int extraLength = u16(bytes, at + 30);
            int commentLength = u16(bytes, at + 32);
            long header = u32(bytes, at + 42);
            String name = new String(bytes, at + 46, nameLength, "UTF-8");
            at += 46 + nameLength + extraLength + commentLength;
            long data = header + LOCAL_HEADER + u16(bytes, (int) header + 26) + u16(bytes, (int) header + 28);
            int alignment = name.startsWith("lib/") && name.endsWith(".so") ? PAGE : name.equals("resources.arsc") ? WORD : 0;
            if (alignment == 0) continue;
            if (alignment == PAGE) libraries++;
            String where = apk + ": " + name + ": data at offset " + data;
            if (method != ZipEntry.STORED) {
                System.err.println(where + " is compressed (method " + method + "); it must be stored");
                good = false;
            } else if (data % alignment != 0) {
                System.err.println(where + " is not a multiple of " + alignment);
                good = false;
            } else {
                System.out.println(where + " (stored, " + alignment + "-byte aligned)");
            }
        }
        if (libraries == 0) {
            System.err.println(apk + ": no native library (lib/*/*.so)");
            good = false;
        }
        return good;
    }
}
