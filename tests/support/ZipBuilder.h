/*
 * Collects entries through chainable adders, each appending one Entry with a unix mode and an
 * optional false size, and bytes() lays them out in zip order. Each entry becomes a local header
 * followed by its stored data, then comes a central directory repeating each header with its mode
 * and offset, then the end record pointing at that directory. Nothing is validated, so names,
 * modes and sizes reach the archive exactly as given. bytes() is const and can be called again
 * after more entries are added.
 */
#pragma once
// Builds zip archives in memory for the tests of downloaded content, including
// the hostile kinds a real tool would not write: names that climb out of the
// folder, symlink entries, sizes that lie.
//
//   std::string zip = ZipBuilder()
//       .add("Sprites/a.png", pngBytes)
//       .deflated("big.bin", std::string(1 << 20, '\0'))
//       .symlink("link", "/etc/passwd")
//       .bytes();
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class ZipBuilder {
public:
    struct Entry {
        std::string name;
        std::string data;
        bool deflate = false;
        // Octal unix mode; it reaches the archive only through the central directory, shifted into
        // the upper half of the external attributes.
        uint32_t unixMode = 0100644;
        std::optional<uint32_t> declaredSize;  // the uncompressed size written in the headers
    };

    ZipBuilder& add(std::string name, std::string data) {
        entries_.push_back({std::move(name), std::move(data), false, 0100644, std::nullopt});
        return *this;
    }
    ZipBuilder& deflated(std::string name, std::string data) {
        entries_.push_back({std::move(name), std::move(data), true, 0100644, std::nullopt});
        return *this;
    }
    ZipBuilder& folder(std::string name) {
        entries_.push_back({std::move(name), "", false, 040755, std::nullopt});
        return *this;
    }
    // A symlink as unix zip tools store one: the target is the entry's data.
    ZipBuilder& symlink(std::string name, std::string target) {
        entries_.push_back({std::move(name), std::move(target), false, 0120777, std::nullopt});
        return *this;
    }
    ZipBuilder& entry(Entry e) {
        entries_.push_back(std::move(e));
        return *this;
    }
    // `count` entries named <prefix><i> that cost the disk far more than their
    // bytes: a block each at least.
    enum class Tiny { OneByteFiles, EmptyFiles, EmptyFolders };
    // Names are prefix plus index: tiny("f", 3, Tiny::EmptyFiles) adds f0, f1 and f2, each empty,
    // while EmptyFolders appends a slash, giving f0/, f1/ and f2/.
    ZipBuilder& tiny(const std::string& prefix, int count, Tiny kind) {
        for (int i = 0; i < count; ++i) {
            std::string name = prefix + std::to_string(i);
            if (kind == Tiny::EmptyFolders)
                folder(name + "/");
            else
                add(name, kind == Tiny::OneByteFiles ? "x" : "");
        }
        return *this;
    }

    std::string bytes() const {
        std::string out;
        std::string central;
        for (const Entry& e : entries_) {
            // The CRC always covers the real data, whatever declaredSize says.
            uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
            std::string stored = e.deflate ? rawDeflate(e.data) : e.data;
            // A declared size replaces only the uncompressed-size fields; the compressed-size
            // fields below are always the true length of what is stored, so an entry of 10 real
            // bytes declared as 1000 still carries its 10 bytes.
            uint32_t size = e.declaredSize.value_or(uint32_t(e.data.size()));
            uint32_t offset = uint32_t(out.size());
            uint16_t method = e.deflate ? 8 : 0;

            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, 0);
            put16(out, method);
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            put32(out, uint32_t(stored.size()));
            put32(out, size);
            put16(out, uint16_t(e.name.size()));
            put16(out, 0);
            out += e.name;
            out += stored;

            put32(central, 0x02014b50);
            put16(central, (3 << 8) | 20);  // made on unix, so the mode counts
            put16(central, 20);
            put16(central, 0);
            put16(central, method);
            put16(central, 0);
            put16(central, 0x21);
            put32(central, crc);
            put32(central, uint32_t(stored.size()));
            put32(central, size);
            put16(central, uint16_t(e.name.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put32(central, e.unixMode << 16);
            put32(central, offset);
            central += e.name;
        }
        // The directory starts right after the last entry's data; the end record gives its size
        // and this offset, and its two entry counts hold the same total.
        uint32_t centralOffset = uint32_t(out.size());
        out += central;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, uint16_t(entries_.size()));
        put16(out, uint16_t(entries_.size()));
        put32(out, uint32_t(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
        return out;
    }

private:
    // Little-endian, as zip fields are: put16(s, 0x1234) appends 0x34 and then 0x12.
    static void put16(std::string& s, uint16_t v) {
        s += char(v & 0xff);
        s += char(v >> 8);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, uint16_t(v & 0xffff));
        put16(s, uint16_t(v >> 16));
    }
    static std::string rawDeflate(const std::string& data) {
        z_stream z{};
        // Window bits of -15 make zlib write a raw deflate stream without its own header or
        // checksum, the form that method 8 stores; level 9 is the strongest compression.
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
        // deflateBound sizes the buffer so that one deflate call with Z_FINISH can finish the
        // stream; the buffer is then cut to total_out.
        std::string out(deflateBound(&z, uLong(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        int r = deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        if (r != Z_STREAM_END) throw std::runtime_error("deflate");
        return out;
    }

    std::vector<Entry> entries_;
};
