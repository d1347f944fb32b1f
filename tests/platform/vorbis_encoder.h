// Ogg Vorbis files made in code for the music tests and the mixing benchmark. The encoder library
// is loaded at run time, so no program needs it at link time.
#pragma once
#include <dlfcn.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <functional>
#include <string>

namespace soundtest {

class VorbisEncoder {
 public:
  // A failed load leaves lib_ null. The object then tests false and Encode returns an empty
  // string, so a caller can skip its work instead of failing.
  VorbisEncoder() : lib_(dlopen("libvorbisenc.so.2", RTLD_NOW | RTLD_LOCAL)) {}
  ~VorbisEncoder() {
    if (lib_) dlclose(lib_);
  }
  // A copy would close the same library handle a second time.
  VorbisEncoder(const VorbisEncoder&) = delete;
  VorbisEncoder& operator=(const VorbisEncoder&) = delete;
  explicit operator bool() const { return lib_ != nullptr; }

  // The bytes of an Ogg Vorbis file of `frames` frames; wave(frame, channel) gives each sample.
  // Empty when the encoder cannot be used.
  std::string Encode(int rate, int channels, int frames, const std::function<float(int, int)>& wave) const {
    if (!lib_) return {};
// Each use makes a local function pointer that hides the library function of the same name, so the
// code below reads like ordinary calls. decltype takes only the type from the header, so no
// link-time reference arises. The ogg_ functions are found through the same handle because dlsym
// also searches the library's dependencies.
#define QM_VORBIS(name) const auto name = Symbol<decltype(&::name)>(#name)
    QM_VORBIS(vorbis_info_init);
    QM_VORBIS(vorbis_encode_init_vbr);
    QM_VORBIS(vorbis_comment_init);
    QM_VORBIS(vorbis_analysis_init);
    QM_VORBIS(vorbis_block_init);
    QM_VORBIS(vorbis_analysis_headerout);
    QM_VORBIS(vorbis_analysis_buffer);
    QM_VORBIS(vorbis_analysis_wrote);
    QM_VORBIS(vorbis_analysis_blockout);
    QM_VORBIS(vorbis_analysis);
    QM_VORBIS(vorbis_bitrate_addblock);
    QM_VORBIS(vorbis_bitrate_flushpacket);
    QM_VORBIS(vorbis_block_clear);
    QM_VORBIS(vorbis_dsp_clear);
    QM_VORBIS(vorbis_comment_clear);
    QM_VORBIS(vorbis_info_clear);
    QM_VORBIS(ogg_stream_init);
    QM_VORBIS(ogg_stream_packetin);
    QM_VORBIS(ogg_stream_flush);
    QM_VORBIS(ogg_stream_pageout);
    QM_VORBIS(ogg_stream_clear);
#undef QM_VORBIS
    std::string out;
    // A page is two separate buffers that belong to the stream, so both are copied out before the
    // next stream call.
    auto write = [&](const ogg_page& page) {
      out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    };
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
      // The info structure must be cleared even when the setup fails.
      vorbis_info_clear(&vi);
      return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing forces the three header packets out at once, so the audio begins on a page of its
    // own, as Vorbis in Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) write(page);
    // Takes every block that is ready and turns it into packets. ogg_stream_pageout gives only
    // pages that are full enough, so a remainder stays in the stream until the final flush.
    auto drain = [&] {
      while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&vd, &packet)) {
          ogg_stream_packetin(&os, &packet);
          while (ogg_stream_pageout(&os, &page)) write(page);
        }
      }
    };
    // Feeds at most 1024 frames at a time: 2500 frames go in as 1024, 1024 and 452. wave gets the
    // frame number within the whole file, not within the piece.
    for (int at = 0; at < frames;) {
      const int n = std::min(1024, frames - at);
      float** buffer = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) buffer[c][i] = wave(at + i, c);
      }
      vorbis_analysis_wrote(&vd, n);
      at += n;
      drain();
    }
    // A count of zero marks the end of the input. The drain after it collects the last blocks, and
    // the flush writes the last, partly filled page.
    vorbis_analysis_wrote(&vd, 0);  // the end
    drain();
    while (ogg_stream_flush(&os, &page)) write(page);
    // Cleared in reverse order of setup, because the block refers to the analysis state and that
    // state refers to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
  }

 private:
  template <class F>
  F Symbol(const char* name) const {
    return reinterpret_cast<F>(dlsym(lib_, name));
  }
  void* lib_;
};

}  // namespace soundtest
