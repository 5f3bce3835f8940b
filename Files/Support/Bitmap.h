#pragma once
// The platform bitmap: an in-memory device-independent bitmap laid out as a BMP file without its
// "BM" signature (IBitmap, implemented by TBitmap), and the loader that turns decoded 32-bit
// pixels into bitmaps frame by frame (IBitmapLoader, implemented by BitmapLoader). Screenshots,
// 32-bit bitmap conversions and generated bitmap data fill bitmaps through LockBits:
//
//   IBitmap* b = IBitmap::Create();
//   b->SetWidth(w); b->SetHeight(h); b->SetPixelFormat(ePF_32bit);
//   int stride; uint8_t* row0 = static_cast<uint8_t*>(b->LockBits(0, nullptr, &stride));
//   ... write h rows of `stride` bytes ...
//   b->UnlockBits(nullptr);
//   delete b;
//
// Rows have no fill bytes (the stride of each pixel format is in the table below). Blocks live
// on the engine heap and belong to their bitmap or loader. Main thread only.
#include <cstdint>

class CStream;

// Pixel formats: bits per pixel and row stride in bytes.
enum TPixelFormat : int32_t
{
    ePF_1bit = 1,  // width / 8
    ePF_4bit = 2,  // width / 2
    ePF_8bit = 3,  // width
    ePF_15bit = 4, // 2 × width
    ePF_16bit = 5, // 2 × width
    ePF_24bit = 6, // 3 × width
    ePF_32bit = 7, // 4 × width (also any other bit count)
};
// The format of a bit count: 1, 4, 8, 15, 16, 24 give 1-6, anything else 7.
TPixelFormat GetTPixelFormat(int32_t bits);
// Bytes a row of `width` pixels takes in `format` (0 for a width below 0).
int32_t TPixelFormat_Stride(TPixelFormat format, int32_t width);

// The bitmap block: a BMP file from its file-size word on (the "BM" signature is not kept).
struct SDIB
{
    uint32_t fileSize;
    uint32_t reserved;
    uint32_t pixelOffset; // from the block's start
    uint32_t headerSize;  // 40
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t imageSize;
    int32_t xPelsPerMeter, yPelsPerMeter;
    uint32_t coloursUsed, coloursImportant;
};
static_assert(sizeof(SDIB) == 52, "the block header is 52 bytes");
constexpr uint32_t kBitmapHeaderSize = 52;

class IBitmap
{
public:
    virtual ~IBitmap() = default;
    // Reads a BMP file from the stream's start (see TBitmap).
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetPixelFormat(TPixelFormat format) = 0;
    virtual TPixelFormat GetPixelFormat() = 0;
    // The pixels (allocated zeroed at first use); *row receives row `row`'s address and *stride
    // the stride when not null.
    virtual void* LockBits(int32_t row, void** rowPointer, int32_t* stride) = 0;
    virtual void UnlockBits(void* pixels) = 0;
    // Becomes a copy of `other`.
    virtual void FromBitmap(IBitmap* other) = 0;
    virtual void Clear() = 0;
    // The platform's native image: always null here.
    virtual void* GetNative() = 0;
    // Adopts `block` (engine heap, `length` bytes): pixels at its pixel offset, 32-bit.
    virtual void SetDIB(SDIB* block, int32_t length) = 0;

    // A new empty TBitmap (the caller deletes it).
    static IBitmap* Create();
};

class TBitmap : public IBitmap
{
public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Clears, then reads a BMP file from the stream's start: "BM", the header, the pixels at the
    // header's offset (rows stored bottom-up are put top-down), an 8-bit image turned into 32-bit
    // through its colour table. A stream without "BM", or whose block cannot hold its rows (stride
    // × height past the pixel offset) or its colour table, leaves the bitmap empty.
    void LoadFromStream(CStream* stream) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() override { return m_height; }
    void SetPixelFormat(TPixelFormat format) override;
    TPixelFormat GetPixelFormat() override { return m_format; }
    void* LockBits(int32_t row, void** rowPointer, int32_t* stride) override;
    void UnlockBits(void*) override {}
    void FromBitmap(IBitmap* other) override;
    void Clear() override;
    void* GetNative() override { return nullptr; }
    void SetDIB(SDIB* block, int32_t length) override;
    // Recomputes the stride only.
    void Create();

    int32_t GetChangeCount() const { return m_changes; }
    int32_t GetStride() const { return m_stride; }

private:
    bool ReadDIB(CStream* stream);
    bool Setup();
    void Changed();

    uint8_t* m_block = nullptr; // owned
    void* m_native = nullptr;   // always null
    uint8_t* m_pixels = nullptr;
    int32_t m_length = 0;
    TPixelFormat m_format = ePF_32bit;
    int32_t m_width = 0, m_height = 0, m_stride = 0;
    int32_t m_changes = -1;
};

class IBitmapLoader
{
public:
    virtual ~IBitmapLoader() = default;
    virtual bool Animated() = 0;
    virtual int32_t GetFrameCount() = 0;
    // A new bitmap of frame `frame` (the caller deletes it), or null past the frames.
    virtual IBitmap* Create(int32_t frame) = 0;

    // A loader over width × height 32-bit pixels (one frame); null pixels or a size past the
    // image limit give a loader with no frames.
    static IBitmapLoader* Create(const void* pixels, int32_t width, int32_t height);
    // Loading from a file name or from encoded bytes gives no frames on this platform.
    static IBitmapLoader* Create(const char* name);
    static IBitmapLoader* Create(const void* bytes, int32_t length);
};

class BitmapLoader : public IBitmapLoader
{
public:
    BitmapLoader() = default;
    BitmapLoader(const void* pixels, int32_t width, int32_t height);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool Animated() override { return false; }
    int32_t GetFrameCount() override { return m_frames; }
    IBitmap* Create(int32_t frame) override;

private:
    uint8_t* m_block = nullptr; // owned: 52-byte header and the pixels
    int32_t m_length = 0;
    int32_t m_frames = 0;
    int32_t m_fromPixels = 0;
};
