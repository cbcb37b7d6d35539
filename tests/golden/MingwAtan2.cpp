// atan2 as the Windows DLLs compute it: mingw-w64 links its own atan2 into them, the x87
// fpatan instruction rounded once to double, where glibc has a different algorithm; the two
// disagree in the last bit for about one argument pair in a thousand. Linked into a second
// build of the generator (x86-64 Linux, whose atan2l is that same fpatan), it shows whether a
// golden case's results depend on which of the two a platform has. Replaces the C library's
// atan2 for that program only.
#include <math.h>

extern "C" double atan2(double y, double x) noexcept {
    return static_cast<double>(atan2l(y, x));
}
