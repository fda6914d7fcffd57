// OpenJPEG, bound when the first JPEG 2000 picture is read or written rather than when a program starts: few
// documents hold such pictures, and a linked library is loaded and relocated by every process, which for a
// short job costs more than its work. Only its header (types and constants) is used at build time.
#pragma once

#include <openjpeg.h>

namespace pvx {

// The entry points of OpenJPEG that the JPEG 2000 picture uses, with their declared types.
struct TOpenJpegLibrary {
  decltype(&::opj_create_compress) create_compress = nullptr;
  decltype(&::opj_create_decompress) create_decompress = nullptr;
  decltype(&::opj_decode) decode = nullptr;
  decltype(&::opj_destroy_codec) destroy_codec = nullptr;
  decltype(&::opj_encode) encode = nullptr;
  decltype(&::opj_end_compress) end_compress = nullptr;
  decltype(&::opj_end_decompress) end_decompress = nullptr;
  decltype(&::opj_image_create) image_create = nullptr;
  decltype(&::opj_image_destroy) image_destroy = nullptr;
  decltype(&::opj_read_header) read_header = nullptr;
  decltype(&::opj_set_decoded_resolution_factor) set_decoded_resolution_factor = nullptr;
  decltype(&::opj_set_default_decoder_parameters) set_default_decoder_parameters = nullptr;
  decltype(&::opj_set_default_encoder_parameters) set_default_encoder_parameters = nullptr;
  decltype(&::opj_setup_decoder) setup_decoder = nullptr;
  decltype(&::opj_setup_encoder) setup_encoder = nullptr;
  decltype(&::opj_start_compress) start_compress = nullptr;
  decltype(&::opj_stream_create) stream_create = nullptr;
  decltype(&::opj_stream_destroy) stream_destroy = nullptr;
  decltype(&::opj_stream_set_read_function) stream_set_read_function = nullptr;
  decltype(&::opj_stream_set_seek_function) stream_set_seek_function = nullptr;
  decltype(&::opj_stream_set_skip_function) stream_set_skip_function = nullptr;
  decltype(&::opj_stream_set_user_data) stream_set_user_data = nullptr;
  decltype(&::opj_stream_set_user_data_length) stream_set_user_data_length = nullptr;
  decltype(&::opj_stream_set_write_function) stream_set_write_function = nullptr;
};

// The library, loaded on the first call and kept for the life of the process. Throws ESharedLibrary (its
// message says which library and why) when libopenjp2.so.7 cannot be loaded or lacks an entry point.
const TOpenJpegLibrary& OpenJpegLibrary();

}  // namespace pvx
