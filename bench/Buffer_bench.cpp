// Buffers: typed writes per second through the compiled-code fast path, and the buffer digests
// beside the libraries' own calls on the same bytes (libcrypto's MD5 and zlib's crc32).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <vector>

#include "bench/Bench_Runtime.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"

namespace {

using script::RValue;

constexpr int32_t kTypeU8 = 1, kTypeU32 = 5, kTypeF64 = 9;
constexpr int32_t kDigestBytes = 16 << 20;

// A grow buffer made once per run of a benchmark, rewound for each iteration.
class BenchBuffer {
 public:
  explicit BenchBuffer(int32_t p_size, data::BufferKind p_kind = data::BufferKind::Grow,
                       int32_t p_alignment = 1) {
    static bool started = [] {
      bench::StartBenchRuntime();
      return true;
    }();
    (void)started;
    m_index = data::CreateBuffer(p_size, int32_t(p_kind), p_alignment);
  }
  ~BenchBuffer() { data::FreeBufferByIndex(m_index); }
  data::IBuffer& Get() const { return *data::FindBufferByIndex(m_index); }
  int32_t Index() const { return m_index; }

 private:
  int32_t m_index;
};

void BM_BufferWriteTyped(benchmark::State& p_state) {
  const auto type = int32_t(p_state.range(0));
  constexpr int32_t kValues = 65536;
  BenchBuffer buffer(kValues * 8, data::BufferKind::Fixed, 4);
  RValue value;
  script::RValueInitReal(&value, 12345.0);
  for (auto _ : p_state) {
    buffer.Get().Seek(int32_t(data::BufferSeek::Start), 0);
    for (int32_t i = 0; i < kValues; ++i)
      benchmark::DoNotOptimize(data::BufferWrite(buffer.Index(), type, value));
  }
  p_state.SetItemsProcessed(p_state.iterations() * kValues);
}
BENCHMARK(BM_BufferWriteTyped)->Arg(kTypeU8)->Arg(kTypeU32)->Arg(kTypeF64);

// Same values as raw stores into a vector: the floor the typed path is measured against.
void BM_VectorWriteBaseline(benchmark::State& p_state) {
  constexpr int32_t kValues = 65536;
  std::vector<uint32_t> out(kValues);
  for (auto _ : p_state) {
    for (int32_t i = 0; i < kValues; ++i) out[size_t(i)] = uint32_t(double(12345.0));
    benchmark::ClobberMemory();
  }
  p_state.SetItemsProcessed(p_state.iterations() * kValues);
}
BENCHMARK(BM_VectorWriteBaseline);

const BenchBuffer& DigestInput() {
  static BenchBuffer* buffer = [] {
    auto* made = new BenchBuffer(kDigestBytes, data::BufferKind::Fixed, 1);
    for (int32_t i = 0; i < kDigestBytes; ++i) made->Get().Data()[i] = uint8_t(i * 131 + 7);
    return made;
  }();
  return *buffer;
}

void BM_BufferMd5(benchmark::State& p_state) {
  data::IBuffer& buffer = DigestInput().Get();
  RValue digest;
  script::RValueInitUndefined(&digest);
  for (auto _ : p_state) buffer.Md5Region(&digest, 0, -1);
  script::RValueFree(&digest);
  p_state.SetBytesProcessed(p_state.iterations() * kDigestBytes);
}
BENCHMARK(BM_BufferMd5);

void BM_LibcryptoMd5Baseline(benchmark::State& p_state) {
  const unsigned char* bytes = DigestInput().Get().Data();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : p_state) {
    EVP_Digest(bytes, kDigestBytes, digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  p_state.SetBytesProcessed(p_state.iterations() * kDigestBytes);
}
BENCHMARK(BM_LibcryptoMd5Baseline);

void BM_BufferCrc32(benchmark::State& p_state) {
  data::IBuffer& buffer = DigestInput().Get();
  RValue crc;
  script::RValueInitUndefined(&crc);
  for (auto _ : p_state) buffer.Crc32Region(&crc, 0, -1);
  p_state.SetBytesProcessed(p_state.iterations() * kDigestBytes);
}
BENCHMARK(BM_BufferCrc32);

void BM_ZlibCrc32Baseline(benchmark::State& p_state) {
  const unsigned char* bytes = DigestInput().Get().Data();
  for (auto _ : p_state) benchmark::DoNotOptimize(crc32(0L, bytes, kDigestBytes));
  p_state.SetBytesProcessed(p_state.iterations() * kDigestBytes);
}
BENCHMARK(BM_ZlibCrc32Baseline);

}  // namespace

namespace {

// A seek from the start to the offset on a one-byte wrap buffer and one typed read, which brings
// the position back into the buffer: the in-range offset 0 is the same run's baseline for the far
// ones, which must cost no more.
void BM_WrapBufferFarSeekAndRead(benchmark::State& p_state) {
  const auto offset = int32_t(p_state.range(0));
  BenchBuffer buffer(1, data::BufferKind::Wrap, 1);
  RValue value;
  script::RValueInitReal(&value, 0);
  for (auto _ : p_state) {
    buffer.Get().Seek(int32_t(data::BufferSeek::Start), offset);
    benchmark::DoNotOptimize(buffer.Get().Read(kTypeU8, &value));
  }
  script::RValueFree(&value);
}
BENCHMARK(BM_WrapBufferFarSeekAndRead)->Arg(0)->Arg(1000000)->Arg(2000000000);

}  // namespace
