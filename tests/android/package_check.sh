#!/usr/bin/env bash
# What this machine can check of the Android app (android/) without the SDK, the NDK or a phone:
#
#   package_check.sh natives JAVA_DIR HOST_JAR LIBRARY WORK
#       The app's Java classes against libvelquar.so: every native method they declare is
#       exported by the library (JNI's name for it) and every Java_ export is declared; every
#       static method the library calls (those of the desktop stand-in HOST_JAR) is there with
#       the same signature.
#   package_check.sh package ANDROID_DIR LIBRARY ABI RES_DIR WORK
#       The manifest, the resource folder as assets and the library packaged by Debian's aapt
#       against Debian's framework resources, the library stored at a 16 KB offset, signed with
#       a throw-away key and verified, then read back (aapt dump badging and xmltree).
#
# Each failure prints one line saying what is wrong and exits non-zero.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
framework=/usr/share/android-framework-res/framework-res.apk
package_path=com/velquar/game

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/deps.sh --arm64 installs it"
  done
}

# AppActivity extends SDL's activity, which needs Android's classes: it cannot be compiled here.
# Its public static methods are what the library reaches, so those declarations are compiled
# alone, each body replaced. They must be on one line; a native that is not public static
# would be missed, so the natives are counted in the source first.
static_declarations() {
  local source=$1 natives declared
  natives=$(grep -cE '^\s*((public|protected|private|static|final)\s+)*native\s' "$source" || true)
  declared=$(grep -cE '^\s*public\s+static\s+native\s.*\);\s*$' "$source" || true)
  [ "$natives" = "$declared" ] ||
    fail "$source: $natives native methods, $declared of them 'public static native …);' on one line"
  awk '
    /^package / { print; next }
    /^public class / { print "public class " $3 " {"; next }
    /^[[:space:]]+public[[:space:]]+static[[:space:]][^=]*\(.*\)[[:space:]]*\{[[:space:]]*$/ { sub(/\{[[:space:]]*$/, "{ throw null; }"); print; next }
    /^[[:space:]]+public[[:space:]]+static[[:space:]]+native[[:space:]]/ { print; next }
    END { print "}" }' "$source"
}

# "Class method descriptor native|java" for every static method of the classes javap is given.
static_methods() {
  javap -s -p "$@" | awk '
    /^(public |protected |private )?(final )?class / { n = split($0, w, " "); for (i = 1; i <= n; i++) if (w[i] == "class") cls = w[i + 1]; sub(/.*\./, "", cls) }
    / static .*\(.*\);$/ { decl = $0; next }
    /descriptor:/ && decl != "" {
      name = decl; sub(/\(.*/, "", name); sub(/.* /, "", name)
      print cls, name, $2, (decl ~ / native / ? "native" : "java"); decl = "" }'
}

natives() {
  local java_dir=$1 host_jar=$2 library=$3 work=$4
  need javac javap nm
  rm -rf "$work" && mkdir -p "$work/src/$package_path" "$work/classes"
  # AppodealCallbacks needs nothing of Android: compiled as it is.
  cp "$java_dir/$package_path/AppodealCallbacks.java" "$work/src/$package_path/"
  static_declarations "$java_dir/$package_path/AppActivity.java" >"$work/src/$package_path/AppActivity.java"
  javac --release 17 -Xlint:all -Werror -d "$work/classes" "$work/src/$package_path"/*.java ||
    fail "the app's Java host ($java_dir) does not compile as far as this machine can compile it"
  local classes=(com.velquar.game.AppActivity com.velquar.game.AppodealCallbacks)
  static_methods -cp "$work/classes" "${classes[@]}" >"$work/app.txt"
  static_methods -cp "$host_jar" "${classes[@]}" >"$work/stand-in.txt"

  # JNI's name of a native method: Java_<package>_<class>_<method>, "_" written as "_1".
  awk '$4 == "native" { m = $2; gsub(/_/, "_1", m); print "Java_com_velquar_game_" $1 "_" m }' \
    "$work/app.txt" | sort >"$work/declared.txt"
  nm -D --defined-only "$library" | awk '$3 ~ /^Java_/ { print $3 }' | sort >"$work/exported.txt"
  [ -s "$work/declared.txt" ] || fail "$java_dir: no native method found in the app's classes"
  local bad=0 symbol
  for symbol in $(comm -23 "$work/declared.txt" "$work/exported.txt"); do
    echo "FAIL: $symbol: declared native in the app's Java host, not exported by $library" >&2; bad=1
  done
  for symbol in $(comm -13 "$work/declared.txt" "$work/exported.txt"); do
    echo "FAIL: $symbol: exported by $library, no native method of the app's Java host" >&2; bad=1
  done
  # The static methods the library calls; loadLibrary is the stand-in's own (how tests load it).
  local cls name descriptor kind
  while read -r cls name descriptor kind; do
    [ "$kind" = java ] && [ "$name" != loadLibrary ] || continue
    grep -qx "$cls $name $descriptor java" "$work/app.txt" ||
      { echo "FAIL: $cls.$name $descriptor: the library calls it; the app's Java host lacks it" >&2; bad=1; }
  done <"$work/stand-in.txt"
  [ $bad = 0 ] || exit 1
  echo "natives: $(wc -l <"$work/declared.txt") native methods, each exported by $(basename "$library");" \
       "$(awk '$4 == "java"' "$work/app.txt" | wc -l) static methods for the library's calls"
}

# One value of app/build.gradle's android block (Gradle merges them into the manifest).
gradle_value() {
  local value
  value=$(sed -nE "s/^\s*$1\s+'?([^' ]+)'?\s*$/\1/p" "$2" | head -n 1)
  [ -n "$value" ] || fail "$2: no '$1'"
  echo "$value"
}

# One line of aapt dump badging must be there as it is (its indent aside).
expect_badging() {
  sed 's/^ *//' "$2" | grep -qxF "$1" || fail "aapt dump badging lacks: $1 (all of it: $2)"
}

# The manifest as aapt compiled it, read back from APK: the values of build.gradle, the launcher
# activity, GL ES 2, portrait and the configuration changes SDL handles.
check_manifest() {
  local apk=$1 badging=$2/badging.txt tree=$2/manifest-tree.txt
  aapt dump badging "$apk" >"$badging" 2>&1 || fail "aapt dump badging: $(cat "$badging")"
  grep -q "^package: name='$application_id' versionCode='$version_code' versionName='$version_name'" "$badging" ||
    fail "aapt dump badging: the package line is $(grep '^package:' "$badging" || echo missing)"
  expect_badging "sdkVersion:'$min_sdk'" "$badging"
  expect_badging "targetSdkVersion:'$target_sdk'" "$badging"
  expect_badging "uses-gl-es: '0x20000'" "$badging"
  grep -q "^launchable-activity: name='com.velquar.game.AppActivity'" "$badging" ||
    fail "aapt dump badging: the launcher activity is not com.velquar.game.AppActivity"

  local orientation changes bit
  aapt dump xmltree "$apk" AndroidManifest.xml >"$tree"
  orientation=$(sed -nE 's/.*android:screenOrientation\(0x0101001e\)=\(type 0x10\)(0x[0-9a-f]+).*/\1/p' "$tree")
  [ "$orientation" = 0x1 ] || fail "the activity's screenOrientation is '${orientation:-missing}', not portrait (0x1)"
  changes=$(sed -nE 's/.*android:configChanges\(0x0101001f\)=\(type 0x11\)(0x[0-9a-f]+).*/\1/p' "$tree")
  # locale 0x4, keyboard 0x10, keyboardHidden 0x20, navigation 0x40, orientation 0x80,
  # screenLayout 0x100, uiMode 0x200, screenSize 0x400, smallestScreenSize 0x800, layoutDirection 0x2000
  for bit in 0x4 0x10 0x20 0x40 0x80 0x100 0x200 0x400 0x800 0x2000; do
    (( (${changes:-0} & bit) == bit )) ||
      fail "the activity's configChanges (${changes:-missing}) lack $bit, which SDL handles"
  done
}

# The resource folder, every file of it, under assets/ (aapt, like Gradle, leaves some names out).
check_assets() {
  local apk=$1 res=$2 work=$3
  (cd "$res" && find . -type f | sed 's|^\./|assets/|' | sort) >"$work/res.txt"
  [ -s "$work/res.txt" ] || fail "$res is empty"
  aapt list "$apk" | grep '^assets/' | sort >"$work/assets.txt"
  diff "$work/res.txt" "$work/assets.txt" >"$work/assets.diff" ||
    fail "the APK's assets are not the resource folder: $(head -n 5 "$work/assets.diff")"
}

# The library added stored at a 16 KB offset, signed (v2 and later only, as Gradle signs for
# minSdk 24 on) with a throw-away key, verified, and its offset checked again: signing puts its
# block before the central directory and must move no entry.
align_and_sign() {
  local base=$1 library=$2 abi=$3 work=$4 signed=$5
  java "$here/ApkAlign.java" align "$base" "$work/aligned.apk" "lib/$abi/libvelquar.so=$library"
  zipalign -c -p 4 "$work/aligned.apk" >"$work/zipalign.log" 2>&1 ||
    fail "zipalign -c -p 4: $(grep -v '(OK' "$work/zipalign.log")"
  keytool -genkeypair -keystore "$work/throwaway.jks" -storepass throwaway -alias throwaway \
    -keyalg RSA -keysize 2048 -validity 1 -dname CN=throwaway >"$work/keytool.log" 2>&1 ||
    fail "keytool: $(cat "$work/keytool.log")"
  apksigner sign --v1-signing-enabled false --ks "$work/throwaway.jks" --ks-pass pass:throwaway \
    --out "$signed" "$work/aligned.apk" >"$work/sign.log" 2>&1 || fail "apksigner sign: $(cat "$work/sign.log")"
  apksigner verify --verbose "$signed" >"$work/verify.log" 2>&1 || fail "apksigner verify: $(cat "$work/verify.log")"
  grep -q "Verified using v2 scheme (APK Signature Scheme v2): true" "$work/verify.log" ||
    fail "apksigner verify: no v2 signature ($(cat "$work/verify.log"))"
  java "$here/ApkAlign.java" check "$signed"
}

package() {
  local android_dir=$1 library=$2 abi=$3 res=$4 work=$5
  need aapt zipalign apksigner keytool java
  [ -f "$framework" ] || fail "$framework is missing: scripts/deps.sh --arm64 installs android-framework-res"
  local gradle=$android_dir/app/build.gradle manifest=$android_dir/app/src/main/AndroidManifest.xml
  local namespace application_id min_sdk target_sdk version_code version_name
  namespace=$(gradle_value namespace "$gradle")
  application_id=$(gradle_value applicationId "$gradle")
  min_sdk=$(gradle_value minSdk "$gradle")
  target_sdk=$(gradle_value targetSdk "$gradle")
  version_code=$(gradle_value versionCode "$gradle")
  version_name=$(gradle_value versionName "$gradle")
  rm -rf "$work" && mkdir -p "$work"

  # What Gradle's manifest merger adds: the package (the namespace; applicationId renames it),
  # the SDK levels and the versions.
  sed "s|<manifest |<manifest package=\"$namespace\" |" "$manifest" >"$work/AndroidManifest.xml"
  aapt package -f -M "$work/AndroidManifest.xml" -A "$res" -I "$framework" -F "$work/base.apk" \
    --min-sdk-version "$min_sdk" --target-sdk-version "$target_sdk" \
    --version-code "$version_code" --version-name "$version_name" \
    --rename-manifest-package "$application_id" >"$work/aapt.log" 2>&1 ||
    fail "aapt package: $(cat "$work/aapt.log")"
  check_manifest "$work/base.apk" "$work"
  check_assets "$work/base.apk" "$res" "$work"
  align_and_sign "$work/base.apk" "$library" "$abi" "$work" "$work/velquar.apk"

  # The signed APK reads back as aapt's did, with the library's ABI besides.
  aapt dump badging "$work/velquar.apk" >"$work/badging-signed.txt" 2>&1 || fail "aapt dump badging of the signed APK failed"
  expect_badging "native-code: '$abi'" "$work/badging-signed.txt"
  grep -v "^native-code: " "$work/badging-signed.txt" | cmp -s - "$work/badging.txt" ||
    fail "aapt dump badging reads the signed APK otherwise than aapt's ($work/badging-signed.txt)"
  echo "package: $work/velquar.apk: $(wc -l <"$work/assets.txt") assets, lib/$abi/libvelquar.so" \
       "stored at a 16 KB offset, v2 signature verified, manifest read back"
}

case "${1:-}" in
  natives) shift; [ $# = 4 ] || fail "usage: $0 natives JAVA_DIR HOST_JAR LIBRARY WORK"; natives "$@" ;;
  package) shift; [ $# = 5 ] || fail "usage: $0 package ANDROID_DIR LIBRARY ABI RES_DIR WORK"; package "$@" ;;
  *) fail "usage: $0 natives|package …" ;;
esac
