# The JDK that trel_compare is built against, for every target platform: its include/jni.h,
# and its javac for the Java declarations and the headers javac -h writes from them (javac runs
# on the build machine, whatever the target). TREL_JAVA_HOME names it; when empty it is found
# once and kept in the cache: JAVA_HOME from the environment, else the JDK that the javac on
# the PATH belongs to (Debian's /usr/bin/javac links through /etc/alternatives into it).
# Sets JAVA_HOME, which FindJava and FindJNI search first; they cache what they find, so a
# change of TREL_JAVA_HOME wants a fresh configure (cmake --fresh). Included by
# jni/CMakeLists.txt.
set(TREL_JAVA_HOME "" CACHE PATH
    "The JDK to build against (empty: $JAVA_HOME, else the JDK of the javac on the PATH)")

if(NOT TREL_JAVA_HOME)
  if(NOT "$ENV{JAVA_HOME}" STREQUAL "")
    file(TO_CMAKE_PATH "$ENV{JAVA_HOME}" trel_detected_jdk)
  else()
    find_program(trel_javac javac NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
    if(trel_javac)
      # <jdk>/bin/javac
      file(REAL_PATH "${trel_javac}" trel_javac)
      cmake_path(GET trel_javac PARENT_PATH trel_detected_jdk)
      cmake_path(GET trel_detected_jdk PARENT_PATH trel_detected_jdk)
    endif()
  endif()
  if(NOT trel_detected_jdk)
    message(FATAL_ERROR "No JDK found: JAVA_HOME is not set and javac is not on the PATH. "
                        "Install one (scripts/install-deps.sh) or set TREL_JAVA_HOME.")
  endif()
  set(TREL_JAVA_HOME "${trel_detected_jdk}" CACHE PATH
      "The JDK to build against (empty: $JAVA_HOME, else the JDK of the javac on the PATH)"
      FORCE)
endif()

if(NOT EXISTS "${TREL_JAVA_HOME}/include/jni.h")
  message(FATAL_ERROR "TREL_JAVA_HOME=${TREL_JAVA_HOME} is no JDK: it has no include/jni.h")
endif()
message(STATUS "JDK: ${TREL_JAVA_HOME}")
set(JAVA_HOME "${TREL_JAVA_HOME}")
