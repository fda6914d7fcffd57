#include "engine/images/openjpeg_library.h"

#include "platform/os/shared_library.h"

namespace pvx {

namespace {

TOpenJpegLibrary Load() {
  const TSharedLibrary library("libopenjp2.so.7");
  TOpenJpegLibrary openjpeg;
  library.Bind("opj_create_compress", openjpeg.create_compress);
  library.Bind("opj_create_decompress", openjpeg.create_decompress);
  library.Bind("opj_decode", openjpeg.decode);
  library.Bind("opj_destroy_codec", openjpeg.destroy_codec);
  library.Bind("opj_encode", openjpeg.encode);
  library.Bind("opj_end_compress", openjpeg.end_compress);
  library.Bind("opj_end_decompress", openjpeg.end_decompress);
  library.Bind("opj_image_create", openjpeg.image_create);
  library.Bind("opj_image_destroy", openjpeg.image_destroy);
  library.Bind("opj_read_header", openjpeg.read_header);
  library.Bind("opj_set_decoded_resolution_factor", openjpeg.set_decoded_resolution_factor);
  library.Bind("opj_set_default_decoder_parameters", openjpeg.set_default_decoder_parameters);
  library.Bind("opj_set_default_encoder_parameters", openjpeg.set_default_encoder_parameters);
  library.Bind("opj_setup_decoder", openjpeg.setup_decoder);
  library.Bind("opj_setup_encoder", openjpeg.setup_encoder);
  library.Bind("opj_start_compress", openjpeg.start_compress);
  library.Bind("opj_stream_create", openjpeg.stream_create);
  library.Bind("opj_stream_destroy", openjpeg.stream_destroy);
  library.Bind("opj_stream_set_read_function", openjpeg.stream_set_read_function);
  library.Bind("opj_stream_set_seek_function", openjpeg.stream_set_seek_function);
  library.Bind("opj_stream_set_skip_function", openjpeg.stream_set_skip_function);
  library.Bind("opj_stream_set_user_data", openjpeg.stream_set_user_data);
  library.Bind("opj_stream_set_user_data_length", openjpeg.stream_set_user_data_length);
  library.Bind("opj_stream_set_write_function", openjpeg.stream_set_write_function);
  return openjpeg;
}

}  // namespace

const TOpenJpegLibrary& OpenJpegLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TOpenJpegLibrary openjpeg = Load();
  return openjpeg;
}

}  // namespace pvx
