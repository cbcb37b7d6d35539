#include "tool/Output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tool/ExitStatus.h"

namespace trel::tool {

DescriptorBuffer::DescriptorBuffer(int fd, int error) : fd_(fd), error_(error) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() {
    drain();
}

bool DescriptorBuffer::drain() {
    const char* next = pbase();
    const char* const end = pptr();
    while (error_ == 0 && next < end) {
        const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(end - next));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error_ = errno;
        } else {
            // A write may take only part of the bytes: if 60 of 100 go out, the next turn offers
            // the other 40.
            next += n;
        }
    }
    // After a failure the rest is dropped: the run is reported as failed, once.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // A call with eof brings no character and only asks for room; not_eof then keeps the success
    // from reading as a failure.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        if (pptr() == epptr() && !drain()) break;
        const std::streamsize room = epptr() - pptr();
        // At most the 65536 bytes of the array, so the casts below cannot lose anything.
        const std::streamsize chunk = std::min(room, count - done);
        std::memcpy(pptr(), text + done, static_cast<std::size_t>(chunk));
        pbump(static_cast<int>(chunk));
        done += chunk;
    }
    return done;
}

int DescriptorBuffer::sync() {
    return drain() ? 0 : -1;
}

std::optional<int> outputFailure(std::ostream& out, std::ostream& err) {
    out.flush();
    if (out) return std::nullopt;
    const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
    const int error = buffer != nullptr ? buffer->error() : 0;
    if (error == EPIPE) return kExitBrokenPipe;
    err << "trel-compare: cannot write the output: "
        << (error != 0 ? std::strerror(error) : "the stream failed") << '\n';
    return kExitBadInput;
}

}  // namespace trel::tool
