/*
 * Turns page files to and from bytes. The Decode functions read headers at fixed little-endian
 * offsets, and the Encode functions append the same fields in the same order, so decoding encoded
 * bytes gives back the header. The writers build a whole page file in a vector and return an empty
 * one for arguments they refuse. WriteFileAtomically puts a byte buffer in place through a
 * temporary and a rename. MemorySource and FileSource give the readers positioned reads that come
 * back short past the end.
 */
#include "pages/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/bitmap_blit.h"
#include "util/byte_order.h"
#include "util/regular_file.h"

namespace huepad {

// Fields sit at byte offsets 0, 2, 6, 8 and 10, so the caller must supply all 14 bytes.
BitmapFileHeader DecodeFileHeader(const uint8_t* b) {
    BitmapFileHeader h;
    h.bfType = load_le16(b);
    h.bfSize = load_le32(b + 2);
    h.bfReserved1 = load_le16(b + 6);
    h.bfReserved2 = load_le16(b + 8);
    h.bfOffBits = load_le32(b + 10);
    return h;
}

BitmapInfoHeader DecodeInfoHeader(const uint8_t* b) {
    BitmapInfoHeader h;
    h.biSize = load_le32(b);
    // Signed fields take the unsigned bits as they are: a stored 0xFFFFFFFF height becomes -1.
    h.biWidth = static_cast<int32_t>(load_le32(b + 4));
    h.biHeight = static_cast<int32_t>(load_le32(b + 8));
    h.biPlanes = load_le16(b + 12);
    h.biBitCount = load_le16(b + 14);
    h.biCompression = load_le32(b + 16);
    h.biSizeImage = load_le32(b + 20);
    h.biXPelsPerMeter = static_cast<int32_t>(load_le32(b + 24));
    h.biYPelsPerMeter = static_cast<int32_t>(load_le32(b + 28));
    h.biClrUsed = load_le32(b + 32);
    h.biClrImportant = load_le32(b + 36);
    return h;
}

MYBITMAPINFO DecodeBitmapInfo(const uint8_t* b) {
    MYBITMAPINFO info;
    info.bmiHeader = DecodeInfoHeader(b);
    // The colour table follows the 40-byte info header, so 40 + 256 x 4 = 1064 bytes are read.
    const uint8_t* t = b + kInfoHeaderSize;
    for (int i = 0; i < 256; ++i, t += 4) info.bmiColors[i] = RgbQuad{t[0], t[1], t[2], t[3]};
    return info;
}

void EncodeFileHeader(const BitmapFileHeader& h, std::vector<uint8_t>& out) {
    append_le16(out, h.bfType);
    append_le32(out, h.bfSize);
    append_le16(out, h.bfReserved1);
    append_le16(out, h.bfReserved2);
    append_le32(out, h.bfOffBits);
}

void EncodeInfoHeader(const BitmapInfoHeader& h, std::vector<uint8_t>& out) {
    append_le32(out, h.biSize);
    append_le32(out, static_cast<uint32_t>(h.biWidth));
    append_le32(out, static_cast<uint32_t>(h.biHeight));
    append_le16(out, h.biPlanes);
    append_le16(out, h.biBitCount);
    append_le32(out, h.biCompression);
    append_le32(out, h.biSizeImage);
    append_le32(out, static_cast<uint32_t>(h.biXPelsPerMeter));
    append_le32(out, static_cast<uint32_t>(h.biYPelsPerMeter));
    append_le32(out, h.biClrUsed);
    append_le32(out, h.biClrImportant);
}

void EncodeBitmapInfo(const MYBITMAPINFO& info, std::vector<uint8_t>& out) {
    EncodeInfoHeader(info.bmiHeader, out);
    // All 256 entries are written whatever biClrUsed says, so the block is always 1064 bytes.
    for (const RgbQuad& q : info.bmiColors) {
        out.push_back(q.rgbBlue);
        out.push_back(q.rgbGreen);
        out.push_back(q.rgbRed);
        out.push_back(q.rgbReserved);
    }
}

void ColourTableToRgb(const MYBITMAPINFO& info, uint32_t out[256]) {
    for (int i = 0; i < 256; ++i) {
        const RgbQuad& q = info.bmiColors[i];
        // Red 0x12, green 0x34, blue 0x56 gives 0x00123456; the reserved byte is dropped.
        out[i] = (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    }
}

std::vector<uint8_t> EncodeLineArtFile(int width, int height, std::span<const uint8_t> pixels) {
    // Refusal is an empty vector, never a partial file.
    if (width <= 0 || height <= 0 || width % 4 != 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    const uint32_t bytesperline = static_cast<uint32_t>(dib_stride(width, 1));
    const uint32_t image_size = bytesperline * static_cast<uint32_t>(height);
    // 14 + 40 + 8 = 62: the pixel rows start right after the two colour entries.
    const uint32_t off_bits = kFileHeaderSize + kInfoHeaderSize + 8;  // two colour entries
    std::vector<uint8_t> out;
    out.reserve(off_bits + image_size);
    EncodeFileHeader({BFTYPE, off_bits + image_size, 0, 0, off_bits}, out);
    BitmapInfoHeader info;
    info.biSize = kInfoHeaderSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 1;
    info.biSizeImage = image_size;
    info.biClrUsed = 2;
    EncodeInfoHeader(info, out);
    // append_le32 stores the low byte first: 0xFFFFFF becomes FF FF FF 00, which is blue, green
    // and red at 255 with reserved 0.
    append_le32(out, 0x000000);              // 0: black
    append_le32(out, 0xFFFFFF);              // 1: white
    // The file is bottom-up and the input top-down, so the last input row is written first.
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
        const uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const size_t start = out.size();
        // The row starts zero-filled, so every pixel is bit 0 (black, a line) unless set below.
        // Pixel x lands in byte x/8 under mask 0x80 >> x%8: x = 10 sets 0x20 in byte 1. Padding
        // bytes stay 0.
        out.resize(start + bytesperline, 0);
        for (int x = 0; x < width; ++x)
            if (row[x] != 0) out[start + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return out;
}

// Nothing is checked: the headers and pixels go out exactly as given, and the caller must keep
// them consistent.
std::vector<uint8_t> EncodeColourLayerFile(const BitmapFileHeader& header, const MYBITMAPINFO& info,
                                           std::span<const uint8_t> pixels_bottom_up) {
    std::vector<uint8_t> out;
    // 1078 is exactly the 14 + 1064 header bytes appended below.
    out.reserve(kColourLayerOffBits + pixels_bottom_up.size());
    EncodeFileHeader(header, out);
    EncodeBitmapInfo(info, out);
    out.insert(out.end(), pixels_bottom_up.begin(), pixels_bottom_up.end());
    return out;
}

std::vector<uint8_t> EncodeTrueColourFile(int width, int height, int bits_per_pixel, std::span<const uint32_t> rgb) {
    if (width <= 0 || height <= 0 || (bits_per_pixel != 24 && bits_per_pixel != 32) ||
        rgb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    // stride is 64-bit so stride x height is computed before it is narrowed to the 32-bit header
    // field.
    const int64_t stride = dib_stride(width, bits_per_pixel);
    const uint32_t image_size = static_cast<uint32_t>(stride * height);
    // 14 + 40 = 54, with no colour table.
    const uint32_t off_bits = kFileHeaderSize + kInfoHeaderSize;
    std::vector<uint8_t> out;
    out.reserve(off_bits + image_size);
    EncodeFileHeader({BFTYPE, off_bits + image_size, 0, 0, off_bits}, out);
    BitmapInfoHeader info;
    info.biSize = kInfoHeaderSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<uint16_t>(bits_per_pixel);
    info.biSizeImage = image_size;
    EncodeInfoHeader(info, out);
    const int bytes_per_pixel = bits_per_pixel / 8;
    for (int y = height - 1; y >= 0; --y) {
        const size_t start = out.size();
        out.resize(start + static_cast<size_t>(stride), 0);
        uint8_t* p = out.data() + start;
        // With 32 bits the fourth byte of each pixel keeps the 0 from the resize.
        for (int x = 0; x < width; ++x, p += bytes_per_pixel) {
            const uint32_t c = rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // Bytes go out blue, green, red: 0x00123456 is written as 56 34 12.
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    }
    return out;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    // Beside the page, so the rename stays within one file system.
    std::string temp = path + ".tmp";
    // Whatever already has the temporary's name goes first, and the open
    // makes a new regular file or fails: a FIFO there would stop the open
    // (and the program) for good, a link would send the page elsewhere and
    // then become the page itself.
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EEXIST || errno == EISDIR)) {
        // Something unlink cannot remove (a folder) holds the name: it is
        // left alone, and the save goes through a name of its own instead.
        temp = path + ".tmp.XXXXXX";
        // mkostemp fills in the X's inside temp, so the later rename and unlink use the real name.
        // It creates the file as 0600, which fchmod widens.
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd >= 0) ::fchmod(fd, 0644);
    }
    if (fd < 0) return false;
    // The page keeps its permissions.
    struct stat existing {};
    // When no page exists yet, the temporary keeps the mode it was opened with.
    if (::stat(path.c_str(), &existing) == 0) ::fchmod(fd, existing.st_mode & 07777);
    bool ok = true;
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. EINTR retries, and a
    // return of 0 counts as failure so the loop cannot spin.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // The data must be on the disk before the rename makes it the page.
    if (ok && ::fsync(fd) != 0) ok = false;
    // close runs even after a failed write, so the descriptor is always released; a failing close
    // also fails the save.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (ok) {
        // Make the rename itself durable; a failure here loses nothing.
        const size_t slash = path.find_last_of('/');
        // "pages/a" gives "pages", "/a" gives "/", and "a" gives ".".
        const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0) {
            ::fsync(dir_fd);
            ::close(dir_fd);
        }
    }
    if (!ok) {
        // errno from the failing step outlives the cleanup unlink, so the caller sees why the save
        // failed. A failed directory fsync above leaves ok true.
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

size_t MemorySource::read_at(uint64_t offset, uint8_t* out, size_t n) {
    // An offset at or past the end delivers nothing.
    if (offset >= m_bytes.size()) return 0;
    // The offset is below the size here, so the narrowing cast is exact. With size 10, offset 8
    // and n 5, two bytes are copied.
    const size_t count = std::min<size_t>(n, m_bytes.size() - static_cast<size_t>(offset));
    std::memcpy(out, m_bytes.data() + offset, count);
    return count;
}

FileSource::FileSource(const std::string& path) {
    m_fd = OpenRegularFileForReading(path, &m_size);
    // not_regular is true only when the open failed with EINVAL, kept from errno right after the
    // call. m_size is passed to the open by pointer.
    m_notRegular = m_fd < 0 && errno == EINVAL;
}

FileSource::~FileSource() {
    if (m_fd >= 0) ::close(m_fd);
}

size_t FileSource::read_at(uint64_t offset, uint8_t* out, size_t n) {
    // A file that did not open reads as empty.
    if (m_fd < 0) return 0;
    size_t done = 0;
    while (done < n) {
        // pread takes the offset explicitly and leaves the descriptor's position alone. The loop
        // gathers short reads until n bytes have come, the end of the file returns 0, or an error
        // stops it; the bytes gathered so far are returned either way.
        const ssize_t got = ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

}  // namespace huepad
