// The codec libraries' functions this layer calls, each defined here under
// its own name and handing the call on to the function of the library
// loaded at the first movie. The definitions repeat the libraries' own
// declarations, so a library whose interface changed fails to compile here
// rather than misbehave.
//
// The names are hidden from the dynamic symbol table: a library loaded
// later must never find these in place of its sister libraries' functions.

#pragma GCC visibility push(hidden)
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#pragma GCC visibility pop

#include <dlfcn.h>

#include <array>
#include <cstddef>
#include <mutex>

#include "platform/movie/movie_library.h"

namespace {

// Every function called, once each.
#define KEZ_MOVIE_FUNCTIONS(X)                                                                           \
  X(av_channel_layout_compare)                                                                           \
  X(av_channel_layout_copy)                                                                              \
  X(av_channel_layout_default)                                                                           \
  X(av_channel_layout_uninit)                                                                            \
  X(av_compare_ts)                                                                                       \
  X(av_find_best_stream)                                                                                 \
  X(av_frame_alloc)                                                                                      \
  X(av_frame_free)                                                                                       \
  X(av_frame_get_buffer)                                                                                 \
  X(av_frame_make_writable)                                                                              \
  X(av_frame_move_ref)                                                                                   \
  X(av_frame_unref)                                                                                      \
  X(av_free)                                                                                             \
  X(av_freep)                                                                                            \
  X(av_get_pix_fmt)                                                                                      \
  X(av_interleaved_write_frame)                                                                          \
  X(av_log_set_level)                                                                                    \
  X(av_malloc)                                                                                           \
  X(av_packet_alloc)                                                                                     \
  X(av_packet_free)                                                                                      \
  X(av_packet_rescale_ts)                                                                                \
  X(av_packet_unref)                                                                                     \
  X(av_read_frame)                                                                                       \
  X(av_strdup)                                                                                           \
  X(av_strerror)                                                                                         \
  X(av_write_trailer)                                                                                    \
  X(avcodec_alloc_context3)                                                                              \
  X(avcodec_find_decoder)                                                                                \
  X(avcodec_find_encoder_by_name)                                                                        \
  X(avcodec_flush_buffers)                                                                               \
  X(avcodec_free_context)                                                                                \
  X(avcodec_open2)                                                                                       \
  X(avcodec_parameters_from_context)                                                                     \
  X(avcodec_parameters_to_context)                                                                       \
  X(avcodec_receive_frame)                                                                               \
  X(avcodec_receive_packet)                                                                              \
  X(avcodec_send_frame)                                                                                  \
  X(avcodec_send_packet)                                                                                 \
  X(avformat_alloc_context)                                                                              \
  X(avformat_alloc_output_context2)                                                                      \
  X(avformat_close_input)                                                                                \
  X(avformat_find_stream_info)                                                                           \
  X(avformat_free_context)                                                                               \
  X(avformat_new_stream)                                                                                 \
  X(avformat_open_input)                                                                                 \
  X(avformat_write_header)                                                                               \
  X(avio_alloc_context)                                                                                  \
  X(avio_context_free)                                                                                   \
  X(avio_flush)                                                                                          \
  X(swr_alloc_set_opts2)                                                                                 \
  X(swr_convert)                                                                                         \
  X(swr_free)                                                                                            \
  X(swr_init)                                                                                            \
  X(swr_set_matrix)                                                                                      \
  X(sws_freeContext)                                                                                     \
  X(sws_getContext)                                                                                      \
  X(sws_scale)

// Lets the movie layer call the codec libraries by their usual names without linking to them. One
// macro list gives each function an index, a name string and a slot in the address table.
// loadMovieLibraries runs load once, which opens the libraries and fills the table by name. The
// extern "C" definitions at the end then fetch their slot through loaded and call what it holds.
// Nothing on that path tests the slot, so a successful loadMovieLibraries has to come before the
// first forwarded call.
enum Function : std::size_t {
// The trailing underscore keeps an enumerator apart from the function it stands for. These are
// unscoped names, so without it av_malloc would mean both the index and the function declared in
// the header.
#define KEZ_MOVIE_ENUM(name) name##_,
  // Values follow the order of the list from 0: av_channel_layout_compare_ is 0,
  // av_channel_layout_copy_ is 1, and the last entry, sws_scale_, is 56. functionCount comes after
  // them and so equals the length of the list, 57, which sizes both tables below. It must stay
  // last.
  KEZ_MOVIE_FUNCTIONS(KEZ_MOVIE_ENUM)
#undef KEZ_MOVIE_ENUM
      functionCount
};

// Built from the same list as the enum, so functionNames[f] is the symbol to look up for index f
// and the two cannot drift apart when an entry is added or moved. The # operator takes the name as
// written, giving for example "av_channel_layout_compare" at index 0.
constexpr std::array<const char*, functionCount> functionNames = {
#define KEZ_MOVIE_NAME(name) #name,
    KEZ_MOVIE_FUNCTIONS(KEZ_MOVIE_NAME)
#undef KEZ_MOVIE_NAME
};

// Filled once, before any movie is opened or written; read only after.
std::array<void*, functionCount> addresses{};

// The libraries by the major version of the headers compiled against: a
// library of another major version has another interface.
constexpr std::array<const char*, 5> libraryNames = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

// Opens the libraries, then resolves the listed functions into addresses. Returns an empty string
// on success, or else a message naming the first library or function that was not found. It stops
// at that first failure, so the table may then be partly filled and must not be called through. It
// takes no lock itself and relies on the call_once in loadMovieLibraries.
std::string load() {
  // Needed only while the symbols are looked up. Letting the array go does not unload anything,
  // since a library stays mapped until dlclose is called on it, and the addresses taken from it
  // stay valid.
  std::array<void*, libraryNames.size()> handles{};
  // The order puts libavutil first because the other four depend on it, and libavformat last
  // because it builds on libavcodec. When a later library asks for one already loaded under the
  // same name, the loader uses the copy in memory. RTLD_NOW makes a library with unresolved
  // symbols fail here, where it can be reported, rather than in the middle of a movie.
  for (std::size_t k = 0; k < libraryNames.size(); ++k) {
    // Kept loaded for the rest of the process.
    handles[k] = dlopen(libraryNames[k], RTLD_NOW | RTLD_LOCAL);
    // All five are required. One missing library ends the load even if the others were opened.
    if (handles[k] == nullptr) {
      // dlerror hands over the message of the latest failure and clears it, so it is called once
      // and kept, before any other dl call could replace the text.
      const char* why = dlerror();
      // The loader's own text is added after a colon when there is one. The null test matters
      // because building a std::string from a null pointer is undefined.
      return std::string("the movie library ") + libraryNames[k] + " cannot be loaded" +
             (why != nullptr ? std::string(": ") + why : std::string());
    }
  }
  // Runs after all the libraries are open, as the list does not say which library holds which
  // function.
  for (std::size_t f = 0; f < functionCount; ++f) {
    // Each handle is asked in turn. A lookup in the global scope would not do, because RTLD_LOCAL
    // keeps the libraries' symbols out of it.
    for (void* handle : handles) {
      // A miss stores null and the next handle overwrites it; the first hit ends the search. For
      // sws_scale, index 56, libavutil and libswresample give null, then libswscale gives the
      // address, and the last two libraries are not asked. Null can be read as "not there" because
      // no real function has a null address.
      addresses[f] = dlsym(handle, functionNames[f]);
      if (addresses[f] != nullptr) break;
    }
    // Reached with null only when none of the five libraries has the name. A matching major
    // version does not rule that out, so the gap is reported now instead of becoming a call
    // through a null pointer later.
    if (addresses[f] == nullptr)
      return std::string("the movie libraries lack the function ") + functionNames[f];
  }
  // Empty means success; loadMovieLibraries tests for exactly this, so a failure must always
  // return some text.
  return {};
}

// Gives the address in slot f as a function pointer of type Pointer. The caller must name the type
// that belongs to f, since the table holds bare void pointers and nothing here can check the
// match. KEZ_FORWARD keeps the two together by deriving both from one name.
template <typename Pointer>
Pointer loaded(Function f) {
  // C++ leaves a cast from void* to a function pointer to the platform; POSIX systems support it,
  // as dlsym depends on it.
  return reinterpret_cast<Pointer>(addresses[f]);
}

}  // namespace

namespace plat {

// The first call does the work and later ones repeat its outcome, good or bad. A failure is
// therefore final for the process: installing the missing library does not help until the program
// is restarted.
bool loadMovieLibraries(std::string& error) {
  // Threads arriving together wait here until the one running load has finished, so none of them
  // returns while the table is half filled.
  static std::once_flag once;
  // Outlives the call so that later callers get the same reason, though load does not run again
  // for them.
  static std::string failure;
  // Should load throw, for instance when memory runs out, call_once leaves the flag unset and the
  // next call tries again. A returned message counts as done.
  std::call_once(once, [] { failure = load(); });
  // Reading without a lock is sound because failure is written only inside call_once, which has
  // completed by now. On success this also clears whatever text the caller's string held.
  error = failure;
  return failure.empty();
}

}  // namespace plat

// Each definition hands its arguments on unchanged.
#define KEZ_FORWARD(result, name, parameters, ...) \
  result name parameters { return loaded<decltype(&::name)>(name##_)(__VA_ARGS__); }

extern "C" {

// This line becomes a function whose body is
// loaded<decltype(&::av_channel_layout_compare)>(av_channel_layout_compare_)(a, b). The pointer
// type comes from the header's declaration, and the call goes through the table, as calling the
// name directly would recurse. The parameter list is wrapped in parentheses so its commas do not
// split the macro argument. A new function needs an entry in KEZ_MOVIE_FUNCTIONS as well as a
// definition here: without the entry the underscored index does not exist and this fails to
// compile.
KEZ_FORWARD(int, av_channel_layout_compare, (const AVChannelLayout* a, const AVChannelLayout* b), a, b)
KEZ_FORWARD(int, av_channel_layout_copy, (AVChannelLayout * to, const AVChannelLayout* from), to, from)
KEZ_FORWARD(void, av_channel_layout_default, (AVChannelLayout * layout, int channels), layout, channels)
KEZ_FORWARD(void, av_channel_layout_uninit, (AVChannelLayout * layout), layout)
KEZ_FORWARD(int, av_compare_ts, (int64_t a, AVRational baseA, int64_t b, AVRational baseB), a, baseA, b, baseB)
KEZ_FORWARD(int, av_find_best_stream,
            (AVFormatContext * format, enum AVMediaType type, int wanted, int related, const AVCodec** decoder,
             int flags),
            format, type, wanted, related, decoder, flags)
KEZ_FORWARD(AVFrame*, av_frame_alloc, (void))
KEZ_FORWARD(void, av_frame_free, (AVFrame * *frame), frame)
KEZ_FORWARD(int, av_frame_get_buffer, (AVFrame * frame, int align), frame, align)
KEZ_FORWARD(int, av_frame_make_writable, (AVFrame * frame), frame)
KEZ_FORWARD(void, av_frame_move_ref, (AVFrame * to, AVFrame* from), to, from)
KEZ_FORWARD(void, av_frame_unref, (AVFrame * frame), frame)
KEZ_FORWARD(void, av_free, (void* pointer), pointer)
KEZ_FORWARD(void, av_freep, (void* pointer), pointer)
KEZ_FORWARD(enum AVPixelFormat, av_get_pix_fmt, (const char* name), name)
KEZ_FORWARD(int, av_interleaved_write_frame, (AVFormatContext * format, AVPacket* packet), format, packet)
KEZ_FORWARD(void, av_log_set_level, (int level), level)
KEZ_FORWARD(void*, av_malloc, (size_t size), size)
KEZ_FORWARD(AVPacket*, av_packet_alloc, (void))
KEZ_FORWARD(void, av_packet_free, (AVPacket * *packet), packet)
KEZ_FORWARD(void, av_packet_rescale_ts, (AVPacket * packet, AVRational from, AVRational to), packet, from, to)
KEZ_FORWARD(void, av_packet_unref, (AVPacket * packet), packet)
KEZ_FORWARD(int, av_read_frame, (AVFormatContext * format, AVPacket* packet), format, packet)
KEZ_FORWARD(char*, av_strdup, (const char* text), text)
KEZ_FORWARD(int, av_strerror, (int code, char* text, size_t size), code, text, size)
KEZ_FORWARD(int, av_write_trailer, (AVFormatContext * format), format)
KEZ_FORWARD(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), codec)
KEZ_FORWARD(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), id)
KEZ_FORWARD(const AVCodec*, avcodec_find_encoder_by_name, (const char* name), name)
KEZ_FORWARD(void, avcodec_flush_buffers, (AVCodecContext * context), context)
KEZ_FORWARD(void, avcodec_free_context, (AVCodecContext * *context), context)
KEZ_FORWARD(int, avcodec_open2, (AVCodecContext * context, const AVCodec* codec, AVDictionary** options), context,
            codec, options)
KEZ_FORWARD(int, avcodec_parameters_from_context, (AVCodecParameters * to, const AVCodecContext* from), to, from)
KEZ_FORWARD(int, avcodec_parameters_to_context, (AVCodecContext * to, const AVCodecParameters* from), to, from)
KEZ_FORWARD(int, avcodec_receive_frame, (AVCodecContext * context, AVFrame* frame), context, frame)
KEZ_FORWARD(int, avcodec_receive_packet, (AVCodecContext * context, AVPacket* packet), context, packet)
KEZ_FORWARD(int, avcodec_send_frame, (AVCodecContext * context, const AVFrame* frame), context, frame)
KEZ_FORWARD(int, avcodec_send_packet, (AVCodecContext * context, const AVPacket* packet), context, packet)
KEZ_FORWARD(AVFormatContext*, avformat_alloc_context, (void))
KEZ_FORWARD(int, avformat_alloc_output_context2,
            (AVFormatContext * *format, const AVOutputFormat* output, const char* formatName, const char* fileName),
            format, output, formatName, fileName)
KEZ_FORWARD(void, avformat_close_input, (AVFormatContext * *format), format)
KEZ_FORWARD(int, avformat_find_stream_info, (AVFormatContext * format, AVDictionary** options), format, options)
KEZ_FORWARD(void, avformat_free_context, (AVFormatContext * format), format)
KEZ_FORWARD(AVStream*, avformat_new_stream, (AVFormatContext * format, const AVCodec* codec), format, codec)
KEZ_FORWARD(int, avformat_open_input,
            (AVFormatContext * *format, const char* url, const AVInputFormat* input, AVDictionary** options), format,
            url, input, options)
KEZ_FORWARD(int, avformat_write_header, (AVFormatContext * format, AVDictionary** options), format, options)
KEZ_FORWARD(AVIOContext*, avio_alloc_context,
            (unsigned char* buffer, int size, int writable, void* opaque,
             int (*readPacket)(void* opaque, uint8_t* bytes, int count),
             int (*writePacket)(void* opaque, uint8_t* bytes, int count),
             int64_t (*seek)(void* opaque, int64_t offset, int whence)),
            buffer, size, writable, opaque, readPacket, writePacket, seek)
KEZ_FORWARD(void, avio_context_free, (AVIOContext * *context), context)
KEZ_FORWARD(void, avio_flush, (AVIOContext * context), context)
KEZ_FORWARD(int, swr_alloc_set_opts2,
            (struct SwrContext * *resampler, AVChannelLayout* outLayout, enum AVSampleFormat outFormat,
             int outRate, AVChannelLayout* inLayout, enum AVSampleFormat inFormat, int inRate, int logOffset,
             void* logContext),
            resampler, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset, logContext)
KEZ_FORWARD(int, swr_convert,
            (struct SwrContext * resampler, uint8_t** out, int outCount, const uint8_t** in, int inCount), resampler,
            out, outCount, in, inCount)
KEZ_FORWARD(void, swr_free, (struct SwrContext * *resampler), resampler)
KEZ_FORWARD(int, swr_init, (struct SwrContext * resampler), resampler)
KEZ_FORWARD(int, swr_set_matrix, (struct SwrContext * resampler, const double* matrix, int stride), resampler,
            matrix, stride)
KEZ_FORWARD(void, sws_freeContext, (struct SwsContext * scaler), scaler)
KEZ_FORWARD(struct SwsContext*, sws_getContext,
            (int sourceWidth, int sourceHeight, enum AVPixelFormat sourceFormat, int width, int height,
             enum AVPixelFormat format, int flags, SwsFilter* sourceFilter, SwsFilter* filter, const double* param),
            sourceWidth, sourceHeight, sourceFormat, width, height, format, flags, sourceFilter, filter, param)
KEZ_FORWARD(int, sws_scale,
            (struct SwsContext * scaler, const uint8_t* const source[], const int sourceStride[], int sliceY,
             int sliceHeight, uint8_t* const destination[], const int destinationStride[]),
            scaler, source, sourceStride, sliceY, sliceHeight, destination, destinationStride)

}  // extern "C"
