#pragma once

// Shared by the fuzz targets: reading the engine's bytes and failing loudly.

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A broken property aborts, which libFuzzer records as a finding and the
// corpus run as a failed test.
#define FUZZ_CHECK(cond) ((cond) ? void(0) : velmar::fuzz::fail(#cond, __FILE__, __LINE__))

namespace velmar::fuzz {

[[noreturn]] inline void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

// Takes fixed-size values from the front of the input; what is left is text.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte()
    {
        if (size_ == 0)
            return 0;
        --size_;
        return *data_++;
    }
    template <typename T> T value()
    {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char &b : bytes)
            b = byte();
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    // The rest as UTF-8 (what files and the database give).
    QString utf8() const { return QString::fromUtf8(reinterpret_cast<const char *>(data_), qsizetype(size_)); }
    // The rest as UTF-16, unpaired surrogates and all (what a QString may hold).
    QString utf16() const
    {
        QString s(qsizetype(size_ / 2), Qt::Uninitialized);
        std::memcpy(s.data(), data_, size_ / 2 * 2);
        return s;
    }
    // The rest as text: UTF-16 after a little-endian byte order mark, else UTF-8.
    QString text()
    {
        if (size_ >= 2 && data_[0] == 0xFF && data_[1] == 0xFE) {
            byte();
            byte();
            return utf16();
        }
        return utf8();
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
};

} // namespace velmar::fuzz
