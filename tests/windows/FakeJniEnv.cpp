/*
 * Fills a JNI function table with traps, puts five working array functions over them and checks
 * how their buffers are used. The static functions find their instance through the thread-local
 * active_ and pass on to get() and release(). get() records a guarded copy in copies_; release()
 * looks it up there, checks it, and writes it back or drops it as the mode asks. Faults a run can
 * survive gather in problems_ until takeProblems() hands them over, while a trapped slot or an
 * unknown reference ends the process.
 */
#include "FakeJniEnv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// The address of an Array is its Java reference, so it must not move while in use. isInt selects
// the vector that holds the elements; the other stays empty.
struct FakeJniEnv::Array {
    std::string name;
    bool isInt;
    std::vector<double> doubles;
    std::vector<jint> ints;

    std::size_t length() const { return isInt ? ints.size() : doubles.size(); }
    std::size_t elementSize() const { return isInt ? sizeof(jint) : sizeof(jdouble); }
    unsigned char* bytes() {
        return isInt ? reinterpret_cast<unsigned char*>(ints.data())
                     : reinterpret_cast<unsigned char*>(doubles.data());
    }
};

namespace {

// Guard zones of 64 bytes keep the copy 8-byte aligned and catch overruns of several records.
constexpr std::size_t kGuardBytes = 64;
constexpr unsigned char kGuardByte = 0xCB;

// Any use of a slot other than the five array functions is a fault in the library: report the
// slot (its index in the table of jni.h, the four reserved entries first) and stop.
using AnySlot = void(JNICALL*)();

// Each slot gets its own instantiation, because the called function has no other way to tell which
// slot it was reached through.
template <std::size_t Slot>
void JNICALL trap() {
    std::fprintf(stderr,
                 "FAIL: the library called JNI function table slot %u, which it must not use\n",
                 static_cast<unsigned>(Slot));
    // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
    // flushed first.
    std::fflush(stderr);
    std::_Exit(70);
}

template <std::size_t... Slots>
void fillWithTraps(JNINativeInterface_* table, std::index_sequence<Slots...>) {
    const AnySlot traps[] = {&trap<Slots>...};
    static_assert(sizeof traps == sizeof *table, "one trap per slot");
    std::memcpy(table, traps, sizeof traps);
}

}  // namespace

struct FakeJniEnv::Copy {
    Array* array;
    std::vector<unsigned char> block;  // guard, elements, guard

    unsigned char* elements() { return block.data() + kGuardBytes; }
};

// Set by the constructor on the constructing thread, so the table's functions work on that thread
// alone.
thread_local FakeJniEnv* FakeJniEnv::active_ = nullptr;

FakeJniEnv::FakeJniEnv() {
    static_assert(sizeof(AnySlot) == sizeof(void*) &&
                  sizeof(JNINativeInterface_) % sizeof(void*) == 0);
    // The traps overwrite the whole table, so they must go in before the five real functions.
    fillWithTraps(&table_, std::make_index_sequence<sizeof(JNINativeInterface_) / sizeof(void*)>());
    table_.GetArrayLength = &getArrayLength;
    table_.GetDoubleArrayElements = &getDoubleArrayElements;
    table_.GetIntArrayElements = &getIntArrayElements;
    table_.ReleaseDoubleArrayElements = &releaseDoubleArrayElements;
    table_.ReleaseIntArrayElements = &releaseIntArrayElements;
    env_.functions = &table_;
    active_ = this;
}

FakeJniEnv::~FakeJniEnv() {
    active_ = nullptr;
}

jdoubleArray FakeJniEnv::newDoubleArray(const char* name, const std::vector<double>& contents) {
    arrays_.push_back({name, false, contents, {}});
    return reinterpret_cast<jdoubleArray>(&arrays_.back());
}

jintArray FakeJniEnv::newIntArray(const char* name, const std::vector<jint>& contents) {
    arrays_.push_back({name, true, {}, contents});
    return reinterpret_cast<jintArray>(&arrays_.back());
}

// The cast is unchecked, unlike find(): the reference must come from newDoubleArray on this
// object. The result shows later write-backs too.
const std::vector<double>& FakeJniEnv::doubles(jdoubleArray array) const {
    return reinterpret_cast<const Array*>(array)->doubles;
}

const std::vector<jint>& FakeJniEnv::ints(jintArray array) const {
    return reinterpret_cast<const Array*>(array)->ints;
}

std::vector<std::string> FakeJniEnv::takeProblems() {
    for (const Copy& copy : copies_) {
        problems_.push_back("missing release of " + copy.array->name);
    }
    // Dropping the copies keeps the next call from reporting them again; a late release of one is
    // then reported as a buffer not handed out.
    copies_.clear();
    return std::exchange(problems_, {});
}

FakeJniEnv::Array* FakeJniEnv::find(jarray array, const char* caller) {
    for (Array& a : arrays_) {
        // Compares addresses without reading through the reference, so even a wild one can be
        // reported.
        if (reinterpret_cast<jarray>(&a) == array) return &a;
    }
    // The JVM would crash on a reference it never handed out (or a null one): so do we.
    std::fprintf(stderr, "FAIL: %s called with %s\n", caller,
                 array == nullptr ? "a null array" : "a reference that is no array");
    std::fflush(stderr);
    std::_Exit(71);
}

void* FakeJniEnv::get(jarray array, bool isInt, jboolean* isCopy, const char* caller) {
    Array* a = find(array, caller);
    ++gets_;
    if (a->isInt != isInt) {
        problems_.push_back(std::string(caller) + " called on " + a->name + ", of another type");
        return nullptr;
    }
    // After failGet(2) the next call lowers the count to 1 and goes on, the second reaches 0 and
    // returns null, and later ones succeed again. A call of the wrong type returns earlier and
    // leaves the count alone.
    if (failGetCountdown_ > 0 && --failGetCountdown_ == 0) return nullptr;
    const std::size_t bytes = a->length() * a->elementSize();
    // The block starts as all guard bytes and the elements go over its middle: three jints make 64
    // + 12 + 64 = 140 bytes, with elements from offset 64. An empty array still gets a non-null
    // pointer.
    Copy& copy = copies_.emplace_back(
        Copy{a, std::vector<unsigned char>(bytes + 2 * kGuardBytes, kGuardByte)});
    if (bytes > 0) std::memcpy(copy.elements(), a->bytes(), bytes);
    if (isCopy != nullptr) *isCopy = JNI_TRUE;
    return copy.elements();
}

void FakeJniEnv::release(jarray array, void* elements, jint mode, const char* caller) {
    Array* a = find(array, caller);
    // Both array and pointer must match, since one array may have several copies out and a buffer
    // may be released against the wrong array.
    auto copy = copies_.begin();
    while (copy != copies_.end() && !(copy->array == a && copy->elements() == elements)) ++copy;
    if (copy == copies_.end()) {
        problems_.push_back(std::string(caller) + " of " + a->name +
                            " with a buffer that was not handed out for it (or was freed)");
        return;
    }
    const std::size_t bytes = a->length() * a->elementSize();
    const unsigned char* block = copy->block.data();
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        if (block[i] != kGuardByte) {
            problems_.push_back("write before the start of " + a->name);
            break;
        }
    }
    // For 24 bytes of elements this zone starts at index 88, so a change first seen at index 96 is
    // reported as byte 8 beyond the end.
    for (std::size_t i = kGuardBytes + bytes; i < copy->block.size(); ++i) {
        if (block[i] != kGuardByte) {
            problems_.push_back("write past the end of " + a->name + " (byte " +
                                std::to_string(i - kGuardBytes - bytes) + " beyond it)");
            break;
        }
    }
    // Write-back comes before the erase, which frees the buffer, and happens even if a guard was
    // overwritten. After JNI_COMMIT the copy stays listed and still needs a final release.
    if (mode != JNI_ABORT && bytes > 0) std::memcpy(a->bytes(), copy->elements(), bytes);
    if (mode != JNI_COMMIT) copies_.erase(copy);
}

jsize JNICALL FakeJniEnv::getArrayLength(JNIEnv*, jarray array) {
    return static_cast<jsize>(active_->find(array, "GetArrayLength")->length());
}

jdouble* JNICALL FakeJniEnv::getDoubleArrayElements(JNIEnv*, jdoubleArray array, jboolean* isCopy) {
    return static_cast<jdouble*>(active_->get(array, false, isCopy, "GetDoubleArrayElements"));
}

jint* JNICALL FakeJniEnv::getIntArrayElements(JNIEnv*, jintArray array, jboolean* isCopy) {
    return static_cast<jint*>(active_->get(array, true, isCopy, "GetIntArrayElements"));
}

void JNICALL FakeJniEnv::releaseDoubleArrayElements(JNIEnv*, jdoubleArray array, jdouble* elements,
                                                    jint mode) {
    active_->release(array, elements, mode, "ReleaseDoubleArrayElements");
}

void JNICALL FakeJniEnv::releaseIntArrayElements(JNIEnv*, jintArray array, jint* elements,
                                                 jint mode) {
    active_->release(array, elements, mode, "ReleaseIntArrayElements");
}
