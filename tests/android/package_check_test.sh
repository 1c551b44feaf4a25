#!/usr/bin/env bash
# The checks of package_check.sh catch the faults they are there for: each case breaks one thing
# in a copy of the app (android/) or of its inputs, and the check must fail with its message.
#   package_check_test.sh ANDROID_DIR HOST_JAR LIBRARY ABI RES_DIR WORK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
android=$1 host_jar=$2 library=$3 abi=$4 res=$5 work=$6
java_dir=app/src/main/java/com/velquar/game
failed=0

# case NAME FILE SED_EXPRESSION EXPECTED -- FILE is relative to the copy of android/.
run_case() {
  local name=$1 file=$2 edit=$3 expected=$4 dir=$work/$1
  rm -rf "$dir" && mkdir -p "$dir/android/app/src"
  cp "$android/app/build.gradle" "$dir/android/app/" && cp -r "$android/app/src/main" "$dir/android/app/src/"
  sed -i -E "$edit" "$dir/android/$file"
  if cmp -s "$android/$file" "$dir/android/$file"; then
    echo "FAIL: $name: the edit changed nothing in $file" >&2; failed=1; return
  fi
  local mode=natives args=("$dir/android/app/src/main/java" "$host_jar" "$library" "$dir/out")
  case $file in *.java) ;; *) mode=package args=("$dir/android" "$library" "$abi" "$res" "$dir/out") ;; esac
  expect_failure "$name" "$expected" "$here/package_check.sh" "$mode" "${args[@]}"
}

expect_failure() {
  local name=$1 expected=$2 output
  shift 2
  if output=$("$@" 2>&1); then
    echo "FAIL: $name: the check passed" >&2; failed=1
  elif ! grep -qF -- "$expected" <<<"$output"; then
    echo "FAIL: $name: expected '$expected', got: $output" >&2; failed=1
  else
    echo "ok: $name"
  fi
}

run_case renamed_native "$java_dir/AppActivity.java" 's/nativeOnRewaredAdFinished\(/nativeOnRewardedAdFinished(/' \
  "Java_com_velquar_game_AppActivity_nativeOnRewaredAdFinished: exported by"
run_case native_not_in_library "$java_dir/AppodealCallbacks.java" 's/(nativeValidateAdAvailable)\(/\1Now(/' \
  "Java_com_velquar_game_AppodealCallbacks_nativeValidateAdAvailableNow: declared native in the app's Java host, not exported"
run_case called_method_changed "$java_dir/AppActivity.java" 's/shareHighscore\(int score\)/shareHighscore(long score)/' \
  "AppActivity.shareHighscore (I)V: the library calls it; the app's Java host lacks it"
run_case native_not_public_static "$java_dir/AppActivity.java" 's/public static native void setUpBreakpad/static native void setUpBreakpad/' \
  "2 native methods, 1 of them"
run_case landscape app/src/main/AndroidManifest.xml 's/screenOrientation="portrait"/screenOrientation="landscape"/' \
  "screenOrientation is '0x0', not portrait"
run_case restarted_on_resize app/src/main/AndroidManifest.xml 's/\|screenSize\|/|/' "lack 0x400, which SDL handles"
run_case gl_es_3 app/src/main/AndroidManifest.xml 's/0x00020000/0x00030000/' "lacks: uses-gl-es: '0x20000'"
run_case min_sdk_lost app/build.gradle 's/minSdk 24/minSdkVersion 24/' "build.gradle: no 'minSdk'"

# A resource aapt leaves out by default (Gradle too): a hidden file of the resource folder.
hidden=$work/hidden_resource
rm -rf "$hidden" && mkdir -p "$hidden" && cp -r "$res" "$hidden/res" && echo x >"$hidden/res/.kept"
expect_failure hidden_resource "the APK's assets are not the resource folder" \
  "$here/package_check.sh" package "$android" "$library" "$abi" "$hidden/res" "$hidden/out"

# The library in zips that the JDK's jar tool makes: stored after a small entry (not at a page)
# and compressed.
lib=$work/zips/lib/$abi
rm -rf "$work/zips" && mkdir -p "$lib" && cp "$library" "$lib/libvelquar.so" && echo x >"$work/zips/a.txt"
(cd "$work/zips" && jar --create --no-compress --file stored.apk a.txt lib && jar --create --file deflated.apk lib)
expect_failure library_not_at_a_page "not a multiple of 16384" java "$here/ApkAlign.java" check "$work/zips/stored.apk"
expect_failure library_compressed "is compressed (method 8); it must be stored" \
  java "$here/ApkAlign.java" check "$work/zips/deflated.apk"

[ $failed = 0 ] && echo "every fault caught"
exit $failed
