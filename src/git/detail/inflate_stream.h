#pragma once
// One zlib inflate stream, set up once and reset for each object a pack reader inflates: setting
// up a fresh stream per object costs more than inflating a small tree or commit header.

#include <zlib.h>

namespace nubex::git::detail {

struct InflateStream {
    z_stream z{};
    bool ready = false;
    InflateStream() { ready = inflateInit(&z) == Z_OK; }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream() {
        if (ready) inflateEnd(&z);
    }
};

} // namespace nubex::git::detail
