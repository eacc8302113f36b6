#pragma once
// The application-wide video compressor choice of every recording: the
// compression-options record (a 56-byte AVICOMPRESSOPTIONS record, the
// layout the AVI format's tools use, stored whole in the profile so that a
// saved choice reads back exactly) with its parameter and format bytes. The compressor code is the codec's AVI FourCC (AviCodecTable.h); the
// parameter bytes hold the encoder's private options as "key=value" lines.
//
// Threads: the application's one instance is assigned on the user-interface
// thread and copied by recording threads at AviWriter::Open; every member locks
// the instance's mutex, so a copy never sees half an assignment.

#include "model/core/ProfileStore.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The in-memory record; on x86-64 its layout is the stored one.
struct AviCompressOptionsRecord {
    uint32_t streamType = 0;
    uint32_t handler = 0; // compressor FourCC, first character in the low byte
    uint32_t keyFrameEvery = 0;
    uint32_t quality = 0; // 0-10000; 0xFFFFFFFF = the encoder's default
    uint32_t bytesPerSecond = 0;
    uint32_t flags = 0;
    const void* format = nullptr;
    uint32_t formatBytes = 0;
    const void* parameters = nullptr;
    uint32_t parameterBytes = 0;
    uint32_t interleaveEvery = 0;
};
static_assert(sizeof(AviCompressOptionsRecord) == 56);
static_assert(offsetof(AviCompressOptionsRecord, format) == 24);
static_assert(offsetof(AviCompressOptionsRecord, formatBytes) == 32);
static_assert(offsetof(AviCompressOptionsRecord, parameters) == 40);
static_assert(offsetof(AviCompressOptionsRecord, parameterBytes) == 48);
static_assert(offsetof(AviCompressOptionsRecord, interleaveEvery) == 52);

namespace avi_flags {
constexpr uint32_t kInterleave = 0x1; // AVICOMPRESSF_INTERLEAVE
constexpr uint32_t kDataRate = 0x2;   // AVICOMPRESSF_DATARATE
constexpr uint32_t kKeyFrames = 0x4;  // AVICOMPRESSF_KEYFRAMES
constexpr uint32_t kValid = 0x8;      // AVICOMPRESSF_VALID
} // namespace avi_flags

constexpr uint32_t kStreamTypeVideo = 0x73646976; // "vids"
constexpr size_t kAviCompressOptionsBytes = 56;

// A FourCC from its four characters ("DIB ", "MJPG") and back.
uint32_t FourCC(const char (&code)[5]);
uint32_t FourCCFromText(const std::string& code); // 0 unless exactly four characters
std::string FourCCText(uint32_t code);

class AviCompressionOptions {
public:
    AviCompressionOptions();
    AviCompressionOptions(const AviCompressionOptions& other);
    AviCompressionOptions& operator=(const AviCompressionOptions& other);

    void Reset();
    // The record with its pointers aimed at these options' bytes: valid while
    // these options are not changed.
    void CopyTo(AviCompressOptionsRecord& record) const;
    // Reset, then take the record over with copies of the bytes it points to.
    void Assign(const AviCompressOptionsRecord& record);
    void Assign(const AviCompressionOptions& other);

    void Load(const ProfileStore& profile, const std::string& section);
    void Save(ProfileStore& profile, const std::string& section) const;

    // The 56 stored bytes, little-endian, pointers as they are in memory.
    std::vector<uint8_t> RecordBytes() const;
    AviCompressOptionsRecord Record() const; // pointers aimed at this object's bytes
    std::vector<uint8_t> ParameterBytes() const;
    std::vector<uint8_t> FormatBytes() const;

private:
    void ResetLocked();
    void AimPointersLocked();

    mutable std::mutex mutex_;
    AviCompressOptionsRecord record_;
    std::vector<uint8_t> parameters_;
    std::vector<uint8_t> format_;
};

// The application's options, which AviWriter copies when it is given none.
// The application object registers its member at construction (null detaches);
// without one, writers use the reset value. Thread-safe.
void SetApplicationCompressionOptions(AviCompressionOptions* options);
bool ApplicationCompressionOptionsInstalled();
AviCompressionOptions ApplicationCompressionOptionsCopy();
// Assigns the application's options (the chooser's OK); false without one.
bool AssignApplicationCompressionOptions(const AviCompressionOptions& options);
