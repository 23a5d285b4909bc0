#pragma once
// The page file format: a device-independent bitmap file whose type field
// holds "HU" instead of the usual bitmap magic. All numbers little-endian.
//
//   offset 0   14 bytes  file header (BitmapFileHeader)
//   offset 14  40 bytes  info header (BitmapInfoHeader)
//   offset 54  1024      colour table, 256 x (blue, green, red, reserved);
//                        colour layer only
//   bfOffBits  ...       pixel data, rows bottom-up
//
// The structs below hold the fields by value; they are (de)serialised field by
// field, never by copying struct memory, so their layout does not matter.
// Plain code, no platform: the resources generator and the tool use the
// writers here to build page files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace huepad {

// "HU": 0x48 then 0x55 in the file.
constexpr uint16_t BFTYPE = 0x5548;

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kColourTableSize = 256 * 4;
// 8-bit colour layers written by SaveBMP keep their pixels here.
constexpr uint32_t kColourLayerOffBits = kFileHeaderSize + kInfoHeaderSize + kColourTableSize;  // 1078

// The sizes the rest of the program is laid out for (screen places, the
// centre of the whole-page fill, the print layout). Readers take the size
// from the header; these are what the shipped pages have.
constexpr int kPageWidth = 844;
constexpr int kPageHeight = 540;
constexpr int kTopWidth = 844;
constexpr int kTopHeight = 48;
// The strip's own background, behind the cards of the page's parts: what the
// strip shows with no top layer to draw.
constexpr uint32_t kEmptyStripColour = 0xCFEAFF;

// Largest width and height any layer may declare: the screen. Nothing larger
// could be shown, and it bounds what a damaged header can make the readers
// allocate.
constexpr int kMaxLayerWidth = 1024;
constexpr int kMaxLayerHeight = 768;

// A layer is held whole (every row the drawing reads), yet never at more
// than this many bytes for each byte of its file: a 1-bit page expands each
// byte into eight pixels, and twice that still takes a page cut short to
// half. A header that claims a large image over a few bytes is refused.
constexpr uint64_t kMaxHeldBytesPerFileByte = 16;

struct BitmapFileHeader {
    uint16_t bfType = 0;
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0;  // colour layer: the blank flag
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0;
};

struct BitmapInfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // positive: rows stored bottom-up
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

struct RgbQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

// The colour layer's info header and its 256-entry colour table: read from
// and written to the page file as one 1064-byte block.
struct MYBITMAPINFO {
    BitmapInfoHeader bmiHeader;
    RgbQuad bmiColors[256];
};

// Field-by-field little-endian decoding. `bytes` must hold at least the
// header's size (14, 40, or 1064 for MYBITMAPINFO).
BitmapFileHeader DecodeFileHeader(const uint8_t* bytes);
BitmapInfoHeader DecodeInfoHeader(const uint8_t* bytes);
MYBITMAPINFO DecodeBitmapInfo(const uint8_t* bytes);

// Appends the encoded header to `out`.
void EncodeFileHeader(const BitmapFileHeader& header, std::vector<uint8_t>& out);
void EncodeInfoHeader(const BitmapInfoHeader& header, std::vector<uint8_t>& out);
void EncodeBitmapInfo(const MYBITMAPINFO& info, std::vector<uint8_t>& out);

// The colour table as 0x00RRGGBB values, the form the blits take.
void ColourTableToRgb(const MYBITMAPINFO& info, uint32_t out[256]);

// ---- Writers used to make page files (generator, tool, tests) ----

// A 1-bit line-art colour layer ("b" file in its plain form): `pixels` holds
// width x height bytes, rows top row first; 0 is a line, anything else is
// blank. width must be a positive multiple of 4, height positive. The file's
// two-entry colour table is black and white; the reader ignores it anyway.
std::vector<uint8_t> EncodeLineArtFile(int width, int height, std::span<const uint8_t> pixels);

// An 8-bit colour layer exactly as SaveBMP writes it: 14 + 1064 header bytes
// then width x height pixel bytes, rows bottom-up as held in `pixels`.
std::vector<uint8_t> EncodeColourLayerFile(const BitmapFileHeader& header, const MYBITMAPINFO& info,
                                           std::span<const uint8_t> pixels_bottom_up);

// A true-colour top or solve layer ("a" or "c" file): 14 + 40 header bytes,
// no colour table, bfOffBits 54, rows bottom-up padded to 4 bytes.
// `rgb` holds width x height 0x00RRGGBB values, top row first;
// bits_per_pixel is 24 or 32.
std::vector<uint8_t> EncodeTrueColourFile(int width, int height, int bits_per_pixel, std::span<const uint32_t> rgb);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk
// and renames it over `path`, so `path` holds either its old content or the
// whole new one, never a part. Returns false (and leaves `path` untouched,
// removing the temporary) when any step fails. Whatever stands at the
// temporary's name ("<path>.tmp") beforehand is replaced, never written
// through.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// ---- Reading ----

// Where readers take their bytes from: a file or a buffer in memory. A read
// past the end delivers fewer bytes (or none); that is how short files look.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to n bytes from `offset` into out; returns how many arrived.
    virtual size_t read_at(uint64_t offset, uint8_t* out, size_t n) = 0;
    // How many bytes there are to read.
    virtual uint64_t size() const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    size_t read_at(uint64_t offset, uint8_t* out, size_t n) override;
    uint64_t size() const override { return m_bytes.size(); }

private:
    std::span<const uint8_t> m_bytes;
};

// A file opened for reading; the descriptor is closed by the destructor.
// Only a regular file is opened: the open never waits (a FIFO without a
// writer would block it for good), and a FIFO, device, socket or folder in
// the file's place counts as a file that did not open (errno EINVAL).
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool is_open() const { return m_fd >= 0; }
    // Something is there, but it is not a regular file.
    bool not_regular() const { return m_notRegular; }
    int handle() const { return m_fd; }  // -1 when the open failed
    size_t read_at(uint64_t offset, uint8_t* out, size_t n) override;
    uint64_t size() const override { return m_size; }

private:
    int m_fd = -1;
    bool m_notRegular = false;
    uint64_t m_size = 0;
};

}  // namespace huepad
