// Tests of the built DLL as the JVM uses it, run under wine: loads it by file name, finds the
// exports under the JVM's names and calls them through a fake JNIEnv.
//
//   dll_tests golden <dll> <fixture> [53|64]   replays the golden cases; 32-bit: under that x87
//                                              precision (53 bits is the JVM's, 64 mingw's)
//   dll_tests threads <dll> <fixture>          the golden cases from 8 threads at once
//   dll_tests refusals <dll>                   calls the arrays cannot serve, and failing Gets
//   dll_tests uac <dll> <expected>             getUAC against the registry as seeded
//
// Prints one line per case and exits non-zero iff any case failed.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GoldenCase.h"
#include "JvmLookup.h"
#include "tests/support/FakeJniEnv.h"

static_assert(sizeof(jint) == 4 && sizeof(jlong) == 8, "the JNI types of every JVM");

namespace {

using trel::test::FakeJniEnv;
using Doubles = std::vector<double>;
using Ints = std::vector<jint>;

// One compareTwo call's arguments, as the Java side holds them; an empty optional is a null
// array reference.
struct Arguments {
    jint mode = 1;
    double thresholds[6] = {0.01, 1.5, 0.5, 40.0, 0.666, 0.25};
    std::optional<Doubles> refAnchors;
    jint refCount = 0;
    std::optional<Doubles> refElements;
    std::optional<Doubles> probeAnchors;
    jint probeCount = 0;
    std::optional<Doubles> probeElements;
    std::optional<Ints> pairCodes;
};

// The call's result and what the Java side sees afterwards.
struct Outcome {
    double score;
    Arguments after;
    int gets;
    std::vector<std::string> problems;  // of the JNI use: overruns, missing releases
};

// failGet: which Get<Type>ArrayElements call returns null (0 = the first; -1: none).
Outcome call(const TrelExports& dll, const Arguments& in, int failGet = -1) {
    FakeJniEnv jni;
    const auto doubles = [&](const char* name, const std::optional<Doubles>& v) {
        return v ? jni.newDoubleArray(*v, name) : nullptr;
    };
    jdoubleArray refAnchors = doubles("refAnchors", in.refAnchors);
    jdoubleArray refElements = doubles("refElements", in.refElements);
    jdoubleArray probeAnchors = doubles("probeAnchors", in.probeAnchors);
    jdoubleArray probeElements = doubles("probeElements", in.probeElements);
    jintArray pairCodes = in.pairCodes ? jni.newIntArray(*in.pairCodes, "pairCodes") : nullptr;

    jni.failGetNumber(failGet);
    const double* t = in.thresholds;
    Outcome out;
    out.score = dll.compareTwo(jni.env(), jni.cls(), in.mode, t[0], t[1], t[2], t[3], t[4], t[5],
                               refAnchors, in.refCount, refElements, probeAnchors, in.probeCount,
                               probeElements, pairCodes);
    out.gets = jni.getCalls();
    out.problems = jni.problems();
    out.after = in;
    if (refAnchors) out.after.refAnchors = jni.doubles(refAnchors);
    if (refElements) out.after.refElements = jni.doubles(refElements);
    if (probeAnchors) out.after.probeAnchors = jni.doubles(probeAnchors);
    if (probeElements) out.after.probeElements = jni.doubles(probeElements);
    if (pairCodes) out.after.pairCodes = jni.ints(pairCodes);
    return out;
}

std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::string describe(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%016llx)", v,
                  static_cast<unsigned long long>(bitsOf(v)));
    return text;
}

// Bitwise, so that -0.0, NaN payloads and the last bit all count.
void compareDoubles(const char* what, const std::optional<Doubles>& got,
                    const std::optional<Doubles>& want, std::vector<std::string>* problems) {
    if (!got || !want) return;
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < want->size(); ++i) {
        if (bitsOf((*got)[i]) != bitsOf((*want)[i]) && differing++ == 0) first = i;
    }
    if (differing > 0) {
        problems->push_back(std::string(what) + ": " + std::to_string(differing) +
                            " doubles differ, first [" + std::to_string(first) + "] " +
                            describe((*got)[first]) + " instead of " + describe((*want)[first]));
    }
}

void compareInts(const char* what, const std::optional<Ints>& got, const std::optional<Ints>& want,
                 std::vector<std::string>* problems) {
    if (!got || !want) return;
    for (std::size_t i = 0; i < want->size(); ++i) {
        if ((*got)[i] != (*want)[i]) {
            problems->push_back(std::string(what) + " [" + std::to_string(i) + "] " +
                                std::to_string((*got)[i]) + " instead of " +
                                std::to_string((*want)[i]));
            return;
        }
    }
}

void compareArrays(const Arguments& got, const Arguments& want,
                   std::vector<std::string>* problems) {
    compareDoubles("refAnchors", got.refAnchors, want.refAnchors, problems);
    compareDoubles("refElements", got.refElements, want.refElements, problems);
    compareDoubles("probeAnchors", got.probeAnchors, want.probeAnchors, problems);
    compareDoubles("probeElements", got.probeElements, want.probeElements, problems);
    compareInts("pairCodes", got.pairCodes, want.pairCodes, problems);
}

int report(const std::string& name, const std::vector<std::string>& problems) {
    if (problems.empty()) {
        std::printf("ok   %s\n", name.c_str());
        return 0;
    }
    std::printf("FAIL %s\n", name.c_str());
    for (const std::string& p : problems) std::printf("       %s\n", p.c_str());
    return 1;
}

int summary(int cases, int failed) {
    std::printf("%d passed, %d failed\n", cases - failed, failed);
    return failed == 0 ? 0 : 1;
}

bool readFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream contents;
    contents << in.rdbuf();
    *text = contents.str();
    return true;
}

// The golden case replayed through the DLL must give the Linux build's bits.
std::vector<std::string> replay(const TrelExports& dll, const golden::GoldenCase& c) {
    Arguments in;
    in.mode = c.mode;
    std::memcpy(in.thresholds, c.thresholds, sizeof in.thresholds);
    in.refAnchors = c.refAnchors;
    in.refCount = c.refCount;
    in.refElements = c.refElements;
    in.probeAnchors = c.probeAnchors;
    in.probeCount = c.probeCount;
    in.probeElements = c.probeElements;
    // Not -1, so that the call's own -1 fill is seen.
    in.pairCodes = Ints(static_cast<std::size_t>(c.codeCapacity), 12345);

    const Outcome out = call(dll, in);
    std::vector<std::string> problems = out.problems;
    if (bitsOf(out.score) != bitsOf(c.score)) {
        problems.push_back("score " + describe(out.score) + " instead of " + describe(c.score));
    }
    Arguments want = in;
    want.refElements = c.refElementsOut;
    want.probeElements = c.probeElementsOut;
    want.pairCodes = Ints(c.codes.begin(), c.codes.end());
    compareArrays(out.after, want, &problems);
    return problems;
}

// Sets the x87 precision, as the JVM does for its threads; SSE2 arithmetic must not care.
// Returns false iff the precision is not one of ours or cannot be set on this processor.
bool setX87Precision(const char* bits) {
#if defined(__i386__)
    unsigned precision;
    if (std::strcmp(bits, "53") == 0) {
        precision = _PC_53;
    } else if (std::strcmp(bits, "64") == 0) {
        precision = _PC_64;
    } else {
        return false;
    }
    _controlfp(precision, _MCW_PC);
    return (_controlfp(0, 0) & _MCW_PC) == precision;
#else
    (void)bits;
    return false;
#endif
}

// Returns false, after a FAIL line, iff the fixture cannot be read or holds no case.
bool readCases(const char* fixturePath, std::vector<golden::GoldenCase>* cases) {
    std::string text, error;
    if (!readFile(fixturePath, &text) || !golden::parseCases(text, cases, &error)) {
        std::printf("FAIL cannot read the golden cases in %s %s\n", fixturePath, error.c_str());
        return false;
    }
    if (cases->empty()) {
        std::printf("FAIL %s holds no cases\n", fixturePath);
        return false;
    }
    return true;
}

int replayGolden(const TrelExports& dll, const char* fixturePath) {
    std::vector<golden::GoldenCase> cases;
    if (!readCases(fixturePath, &cases)) return 1;
    int failed = 0;
    for (const golden::GoldenCase& c : cases) failed += report(c.name, replay(dll, c));
    return summary(static_cast<int>(cases.size()), failed);
}

// Each thread replays every case, starting at a different one, so that calls with different
// settings overlap: the settings live per thread (emulated TLS in a mingw DLL).
int replayGoldenOnThreads(const TrelExports& dll, const char* fixturePath) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 3;
    std::vector<golden::GoldenCase> cases;
    if (!readCases(fixturePath, &cases)) return 1;
    std::vector<std::vector<std::string>> problems(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::size_t n = cases.size();
            for (std::size_t i = 0; i < kRounds * n; ++i) {
                const golden::GoldenCase& c = cases[(i + static_cast<std::size_t>(t)) % n];
                for (const std::string& p : replay(dll, c)) {
                    problems[static_cast<std::size_t>(t)].push_back(c.name + ": " + p);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    int failed = 0;
    for (int t = 0; t < kThreads; ++t) {
        failed += report("thread " + std::to_string(t) + ", " + std::to_string(kRounds) +
                             " rounds of " + std::to_string(cases.size()) + " cases",
                         problems[static_cast<std::size_t>(t)]);
    }
    return summary(kThreads, failed);
}

// Two elements per print, every array exactly as large as needed.
Arguments servable() {
    Arguments a;
    a.refAnchors = Doubles{10, 10, 200, 20, 100, 180};
    a.refCount = 2;
    a.refElements = Doubles{50,  50, 60,  50,  55,  47, 55,  53, 0.5,  //
                            120, 90, 120, 104, 118, 97, 122, 97, 0.7};
    a.refElements->resize(9 * 5, -5.0);
    a.probeAnchors = Doubles{12, 11, 202, 21, 102, 181};
    a.probeCount = 2;
    a.probeElements = Doubles{122, 91, 122, 105, 120, 98, 124, 98, 0.7,  //
                              52,  51, 62,  51,  57,  48, 57,  54, 0.5};
    a.probeElements->resize(9 * 5, -5.0);
    a.pairCodes = Ints(5, 12345);
    return a;
}

// A call the arrays cannot serve returns NaN without obtaining any array's elements; a call
// whose k-th Get fails returns NaN after releasing what it had obtained. Either way every array
// is as it was.
int refusals(const TrelExports& dll) {
    struct Case {
        const char* name;
        std::function<void(Arguments&)> spoil;
    };
    const Case refused[] = {
        {"refAnchors null", [](Arguments& a) { a.refAnchors.reset(); }},
        {"refElements null", [](Arguments& a) { a.refElements.reset(); }},
        {"probeAnchors null", [](Arguments& a) { a.probeAnchors.reset(); }},
        {"probeElements null", [](Arguments& a) { a.probeElements.reset(); }},
        {"pairCodes null", [](Arguments& a) { a.pairCodes.reset(); }},
        {"refAnchors of 5", [](Arguments& a) { a.refAnchors->resize(5); }},
        {"probeAnchors of 5", [](Arguments& a) { a.probeAnchors->resize(5); }},
        {"refCount -1", [](Arguments& a) { a.refCount = -1; }},
        {"probeCount -1", [](Arguments& a) { a.probeCount = -1; }},
        {"refElements one double short", [](Arguments& a) { a.refElements->pop_back(); }},
        {"probeElements one double short", [](Arguments& a) { a.probeElements->pop_back(); }},
        {"pairCodes one entry short", [](Arguments& a) { a.pairCodes->pop_back(); }},
        {"refCount 998",
         [](Arguments& a) {
             a.refCount = 998;
             a.refElements->resize(9 * 1001, 1.0);
         }},
        // 9 * (477218588 + 3) = 2^32 + 23: in 32 bits a size these arrays have.
        {"probeCount whose size wraps", [](Arguments& a) { a.probeCount = 477218588; }},
    };
    int cases = 0, failed = 0;
    for (const Case& c : refused) {
        Arguments in = servable();
        c.spoil(in);
        const Outcome out = call(dll, in);
        std::vector<std::string> problems = out.problems;
        if (!std::isnan(out.score))
            problems.push_back("returned " + describe(out.score) + ", not NaN");
        if (out.gets != 0) problems.push_back(std::to_string(out.gets) + " arrays obtained");
        compareArrays(out.after, in, &problems);
        ++cases;
        failed += report("refused: " + std::string(c.name), problems);
    }

    const Outcome served = call(dll, servable());
    std::vector<std::string> servedProblems = served.problems;
    if (std::isnan(served.score)) servedProblems.push_back("a servable call returned NaN");
    if (served.gets != 5) servedProblems.push_back(std::to_string(served.gets) + " Gets, not 5");
    ++cases;
    failed += report("served: arrays exactly as large as needed", servedProblems);

    for (int k = 1; k <= 5; ++k) {
        const Arguments in = servable();
        const Outcome out = call(dll, in, k - 1);
        std::vector<std::string> problems = out.problems;  // a missing release shows here
        if (!std::isnan(out.score))
            problems.push_back("returned " + describe(out.score) + ", not NaN");
        if (out.gets != k)
            problems.push_back("went on after the failed Get: " + std::to_string(out.gets) +
                               " Gets");
        compareArrays(out.after, in, &problems);
        ++cases;
        failed += report("Get number " + std::to_string(k) + " fails", problems);
    }
    return summary(cases, failed);
}

int uac(const TrelExports& dll, const char* expectedText) {
    const long expected = std::strtol(expectedText, nullptr, 10);
    FakeJniEnv jni;
    const jint got = dll.getUac(jni.env(), jni.cls());
    std::vector<std::string> problems = jni.problems();
    if (got != expected) {
        problems.push_back("getUAC returned " + std::to_string(got) + " instead of " +
                           std::to_string(expected));
    }
    return report("getUAC == " + std::string(expectedText), problems);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const bool usable = (command == "golden" && (argc == 4 || argc == 5)) ||
                        (command == "threads" && argc == 4) ||
                        (command == "refusals" && argc == 3) || (command == "uac" && argc == 4);
    if (!usable) {
        std::fprintf(stderr,
                     "usage: dll_tests golden <dll> <fixture> [53|64]\n"
                     "       dll_tests threads <dll> <fixture>\n"
                     "       dll_tests refusals <dll>\n"
                     "       dll_tests uac <dll> <expected>\n");
        return 2;
    }
    TrelExports dll;
    std::string error;
    if (!loadTrelExports(argv[2], &dll, &error)) {
        std::printf("FAIL %s\n", error.c_str());
        return 1;
    }
    std::printf("found %s and %s\n", dll.compareTwoName.c_str(), dll.getUacName.c_str());
    if (command == "uac") return uac(dll, argv[3]);
    if (command == "refusals") return refusals(dll);
    if (command == "threads") return replayGoldenOnThreads(dll, argv[3]);
    if (argc == 5 && !setX87Precision(argv[4])) {
        std::printf("FAIL cannot set the x87 precision to %s bits here\n", argv[4]);
        return 1;
    }
    return replayGolden(dll, argv[3]);
}
