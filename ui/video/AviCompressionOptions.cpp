/*
 * Keeps one choice of video compressor as a record plus two byte buffers that the record points
 * into, and moves it between memory, the profile and other instances. Each change ends with the
 * record's pointers and counts matching this object's own buffers, so a record handed out never
 * aims at another instance's bytes. Outside the constructors, functions ending in Locked need the
 * instance's mutex held already, as it is not recursive. The free functions at the end share one
 * registered instance behind a second mutex, which is taken before the instance's own.
 */
#include "ui/video/AviCompressionOptions.h"

#include <atomic>
#include <cstring>

namespace {

const char kOptionsKey[] = "COMPRESSION_OPTIONS";
const char kParametersKey[] = "COMPRESSION_OPTIONS_PARMS";
const char kFormatKey[] = "COMPRESSION_OPTIONS_FORMAT";

// The caller sizes the vector first; nothing here grows it. 0x12345678 with size 4 is stored as 78
// 56 34 12.
void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads without a bounds check, so callers test the length first. Widening each byte before the
// shift keeps a top byte of 0x80 or more out of a signed int's sign bit.
uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

std::mutex applicationMutex;
// Not owned: an instance must be detached before it is destroyed.
AviCompressionOptions* applicationOptions = nullptr;

} // namespace

uint32_t FourCC(const char (&code)[5]) {
    return FourCCFromText(std::string(code, 4));
}

uint32_t FourCCFromText(const std::string& code) {
    if (code.size() != 4)
        return 0;
    uint32_t value = 0;
    // The inner cast keeps a character above 0x7F from sign-extending over the higher bytes. "DIB
    // " gives 0x20424944, with 'D' (0x44) lowest.
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(code[i])) << (8 * i);
    return value;
}

std::string FourCCText(uint32_t code) {
    std::string text(4, ' ');
    for (size_t i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}

AviCompressionOptions::AviCompressionOptions() {
    ResetLocked();
}

AviCompressionOptions::AviCompressionOptions(const AviCompressionOptions& other) {
    // Only the source is locked, since no other thread can know the object being built. The copied
    // pointers aim at the source's buffers until AimPointersLocked replaces them.
    std::scoped_lock lock(other.mutex_);
    record_ = other.record_;
    parameters_ = other.parameters_;
    format_ = other.format_;
    AimPointersLocked();
}

AviCompressionOptions& AviCompressionOptions::operator=(const AviCompressionOptions& other) {
    if (this != &other)
        Assign(other);
    return *this;
}

void AviCompressionOptions::Reset() {
    std::scoped_lock lock(mutex_);
    ResetLocked();
}

// The fresh record has null pointers and zero counts, which agrees with the emptied buffers, so no
// aiming is needed here.
void AviCompressionOptions::ResetLocked() {
    record_ = AviCompressOptionsRecord{};
    record_.handler = FourCC("DIB ");
    record_.flags = avi_flags::kValid;
    parameters_.clear();
    format_.clear();
}

// Must follow every change to a filled buffer, because assigning a vector may move its storage.
void AviCompressionOptions::AimPointersLocked() {
    record_.parameters = parameters_.empty() ? nullptr : parameters_.data();
    record_.parameterBytes = static_cast<uint32_t>(parameters_.size());
    record_.format = format_.empty() ? nullptr : format_.data();
    record_.formatBytes = static_cast<uint32_t>(format_.size());
}

void AviCompressionOptions::CopyTo(AviCompressOptionsRecord& record) const {
    std::scoped_lock lock(mutex_);
    record = record_;
}

AviCompressOptionsRecord AviCompressionOptions::Record() const {
    std::scoped_lock lock(mutex_);
    return record_;
}

void AviCompressionOptions::Assign(const AviCompressOptionsRecord& record) {
    std::scoped_lock lock(mutex_);
    ResetLocked();
    record_ = record;
    const auto* parameters = static_cast<const uint8_t*>(record.parameters);
    const auto* format = static_cast<const uint8_t*>(record.format);
    // A null pointer leaves its buffer empty whatever count the record gives; AimPointersLocked
    // then sets that count to 0.
    if (parameters)
        parameters_.assign(parameters, parameters + record.parameterBytes);
    if (format)
        format_.assign(format, format + record.formatBytes);
    AimPointersLocked();
}

void AviCompressionOptions::Assign(const AviCompressionOptions& other) {
    if (this == &other)
        return;
    // Two threads running a.Assign(b) and b.Assign(a) could otherwise each hold one mutex and wait
    // for the other.
    AviCompressionOptions copy(other); // never hold both locks
    std::scoped_lock lock(mutex_);
    record_ = copy.record_;
    parameters_ = std::move(copy.parameters_);
    format_ = std::move(copy.format_);
    AimPointersLocked();
}

std::vector<uint8_t> AviCompressionOptions::RecordBytes() const {
    std::scoped_lock lock(mutex_);
    // Bytes 36 to 39 are written by no call below and stay 0: they are the padding that puts the
    // second pointer at offset 40.
    std::vector<uint8_t> bytes(kAviCompressOptionsBytes, 0);
    PutLe(bytes, 0, record_.streamType, 4);
    PutLe(bytes, 4, record_.handler, 4);
    PutLe(bytes, 8, record_.keyFrameEvery, 4);
    PutLe(bytes, 12, record_.quality, 4);
    PutLe(bytes, 16, record_.bytesPerSecond, 4);
    PutLe(bytes, 20, record_.flags, 4);
    PutLe(bytes, 24, reinterpret_cast<uintptr_t>(record_.format), 8);
    PutLe(bytes, 32, record_.formatBytes, 4);
    PutLe(bytes, 40, reinterpret_cast<uintptr_t>(record_.parameters), 8);
    PutLe(bytes, 48, record_.parameterBytes, 4);
    PutLe(bytes, 52, record_.interleaveEvery, 4);
    return bytes;
}

std::vector<uint8_t> AviCompressionOptions::ParameterBytes() const {
    std::scoped_lock lock(mutex_);
    return parameters_;
}

std::vector<uint8_t> AviCompressionOptions::FormatBytes() const {
    std::scoped_lock lock(mutex_);
    return format_;
}

// Starts from the reset state, so without a stored record the defaults stand and the other two
// values are not read. A record of another size leaves the default fields but still takes the
// parameter and format bytes.
void AviCompressionOptions::Load(const ProfileStore& profile, const std::string& section) {
    std::scoped_lock lock(mutex_);
    ResetLocked();
    // GetBinary gives nothing for an empty value as for a missing one; an empty
    // record is not 56 bytes either way.
    auto record = profile.GetBinary(section, kOptionsKey);
    if (!record)
        return;
    if (record->size() == kAviCompressOptionsBytes) {
        const auto& b = *record;
        record_.streamType = GetLe32(b, 0);
        record_.handler = GetLe32(b, 4);
        record_.keyFrameEvery = GetLe32(b, 8);
        record_.quality = GetLe32(b, 12);
        record_.bytesPerSecond = GetLe32(b, 16);
        record_.flags = GetLe32(b, 20);
        record_.formatBytes = GetLe32(b, 32);
        record_.parameterBytes = GetLe32(b, 48);
        record_.interleaveEvery = GetLe32(b, 52);
    }
    if (auto parameters = profile.GetBinary(section, kParametersKey); parameters && !parameters->empty())
        parameters_ = *parameters;
    if (auto format = profile.GetBinary(section, kFormatKey); format && !format->empty())
        format_ = *format;
    // The stored pointers and counts mean nothing now: aim at what was loaded.
    AimPointersLocked();
}

void AviCompressionOptions::Save(ProfileStore& profile, const std::string& section) const {
    const std::vector<uint8_t> record = RecordBytes();
    profile.WriteBinary(section, kOptionsKey, record);
    profile.WriteBinary(section, kParametersKey, ParameterBytes());
    profile.WriteBinary(section, kFormatKey, FormatBytes());
}

void SetApplicationCompressionOptions(AviCompressionOptions* options) {
    std::scoped_lock lock(applicationMutex);
    applicationOptions = options;
}

bool ApplicationCompressionOptionsInstalled() {
    std::scoped_lock lock(applicationMutex);
    return applicationOptions != nullptr;
}

// The lock is held through the copy, so a thread that detaches the instance waits until the copy
// is done.
AviCompressionOptions ApplicationCompressionOptionsCopy() {
    std::scoped_lock lock(applicationMutex);
    return applicationOptions ? AviCompressionOptions(*applicationOptions) : AviCompressionOptions();
}

// Passing the registered instance itself changes nothing and still returns true.
bool AssignApplicationCompressionOptions(const AviCompressionOptions& options) {
    std::scoped_lock lock(applicationMutex);
    if (!applicationOptions)
        return false;
    applicationOptions->Assign(options);
    return true;
}
