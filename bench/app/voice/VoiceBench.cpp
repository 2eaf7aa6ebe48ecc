// Voice messages' costs, each beside its reference in the same run:
//  - a minute of speech-like 8000 Hz PCM from a WAV file into an AMR file,
//    against opencore's encoder over the same samples in memory (target:
//    within 1.15x);
//  - that AMR file back into WAV, against opencore's decoder over the same
//    frames in memory (target: within 1.15x);
//  - a 1 MiB voice upload to a Python peer on 127.0.0.1, against
//    curl_easy_perform posting the same body (target: within 1.2x).
// Prints medians of several rounds and the ratios.
#include <curl/curl.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/ios/voice/MultipartForm.h"
#include "app/ios/voice/VoiceConverter.h"
#include "app/ios/voice/VoiceTransfers.h"
#include "tests/app/voice/VoiceSignals.h"
#include "tests/support/PeerProcess.h"

namespace {

constexpr int kVoiceRounds = 11;
// The peer's own time varies more than the conversions'.
constexpr int kUploadRounds = 41;
constexpr size_t kMinuteOfSamples = 60 * 8000;

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Run>
double secondsOfOneRun(Run& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The medians of both runs, taken in turns so that both see the same
// machine (caches, the peer, other load).
template <typename Ours, typename Reference>
std::pair<double, double> medianSecondsInTurns(Ours ours, Reference reference, int rounds = kVoiceRounds) {
    std::vector<double> oursRounds;
    std::vector<double> referenceRounds;
    for (int i = 0; i < rounds; ++i) {
        oursRounds.push_back(secondsOfOneRun(ours));
        referenceRounds.push_back(secondsOfOneRun(reference));
    }
    return {medianOf(oursRounds), medianOf(referenceRounds)};
}

void report(const char* what, std::pair<double, double> times, double target) {
    const double ours = times.first;
    const double reference = times.second;
    std::printf("%-34s %8.1f ms  reference %8.1f ms  ratio %.3f (target %.2f)\n", what, ours * 1e3,
                reference * 1e3, ours / reference, target);
}

size_t discardReply(char*, size_t size, size_t count, void*) {
    return size * count;
}

// A fresh folder for the run's files, removed at the end.
struct BenchFolder {
    explicit BenchFolder(const char* name) {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
        path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

}  // namespace

int main() {
    BenchFolder dir{"voice-bench"};
    const std::vector<int16_t> speech = lark::test::speechLikeSamples(kMinuteOfSamples);
    lark::test::writeFile(dir / "speech.wav", lark::test::wavBytes(speech));

    int frames = 0;
    std::vector<unsigned char> amrInMemory;
    const auto encoding = medianSecondsInTurns(
        [&] { frames = pelu::convertWavToAmr(dir / "speech.wav", dir / "speech.amr", 1, 16); },
        [&] {
            amrInMemory.clear();
            void* encoder = Encoder_Interface_init(0);
            for (size_t at = 0; at + 160 <= speech.size(); at += 160) {
                short frame[160];
                std::memcpy(frame, speech.data() + at, sizeof frame);
                unsigned char out[64];
                const int size = Encoder_Interface_Encode(encoder, MR122, frame, out, 0);
                amrInMemory.insert(amrInMemory.end(), out, out + size);
            }
            Encoder_Interface_exit(encoder);
        });
    std::printf("%d frames\n", frames);
    report("WAV to AMR (files)", encoding, 1.15);

    std::vector<short> pcmInMemory(kMinuteOfSamples);
    const auto decoding =
        medianSecondsInTurns([&] { frames = pelu::convertAmrToWav(dir / "speech.amr", dir / "back.wav"); },
                             [&] {
                                 void* decoder = Decoder_Interface_init();
                                 for (size_t frame = 0; frame * 32 < amrInMemory.size(); ++frame) {
                                     Decoder_Interface_Decode(decoder, amrInMemory.data() + frame * 32,
                                                              pcmInMemory.data() + frame * 160, 0);
                                 }
                                 Decoder_Interface_exit(decoder);
                             });
    report("AMR to WAV (files)", decoding, 1.15);

    BenchFolder peerDir{"voice-bench-peer"};
    lark::test::PeerProcess peer{{"python3", std::string(LARK_VOICE_PEERS) + "/voice_peer.py", peerDir.path}};
    if (!peer.running()) {
        std::printf("no upload peer\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/upload";
    std::string mebibyte(1 << 20, '\0');
    for (size_t i = 0; i < mebibyte.size(); ++i) {
        mebibyte[i] = static_cast<char>((i * 131) >> 3);
    }
    const pelu::MultipartForm form = pelu::MultipartForm::build({}, {{"zr_file", "m.amr", mebibyte}});
    const pelu::VoiceTransferLimits limits;
    bool delivered = true;
    const auto uploading = medianSecondsInTurns(
        [&] { delivered = postVoiceForm(url, form, limits).delivered && delivered; },
        [&] {
            CURL* curl = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + form.contentType()).c_str());
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.body.size()));
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardReply);
            delivered = curl_easy_perform(curl) == CURLE_OK && delivered;
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        },
        kUploadRounds);
    report("1 MiB upload", uploading, 1.2);
    return delivered ? 0 : 1;
}
