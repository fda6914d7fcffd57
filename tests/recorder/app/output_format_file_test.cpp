// The choices of the format dialogs, handed to the file server, decide the file it writes, as ffprobe reads
// it: from made-up blocks, and from a recording of what the test sink plays.
#include "recorder/app/output_format_setup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <lame/lame.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

#include "platform/audio/audio_record_server.h"
#include "platform/audio/lame_encoder_settings.h"
#include "platform/os/file_names.h"
#include "recorder/app/form_mp3_format.h"
#include "recorder/app/form_ogg_format.h"
#include "recorder/app/form_wav_format.h"
#include "recorder/app/form_wma_format.h"
#include "recorder/app/output_format_dialogs.h"
#include "tests/platform/audio/audio_test_signals.h"
#include "tests/platform/audio/pulse_test_daemon.h"
#include "tests/recorder/app/scripted_dialogs.h"
#include "tests/support/offscreen_application.h"

namespace pvx::recorder {
namespace {

using TAnswer = std::function<int(QDialog&)>;

// What ffprobe says of the first audio stream and of the whole file.
std::map<std::string, std::string> Probe(const std::string& path) {
  const pvx::test::TCommandResult result = pvx::test::RunCommand(
      "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,bit_rate:"
      "format=bit_rate,duration -of default=noprint_wrappers=1 " + pvx::test::ShellQuote(path));
  std::map<std::string, std::string> fields;
  std::istringstream lines(result.Output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    // The stream's bit rate comes first; the file's overall one is kept apart.
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    if (key == "bit_rate" && fields.count("bit_rate")) key = "format_bit_rate";
    fields[key] = line.substr(equals + 1);
  }
  return fields;
}

// The set-up dialog of a format, answered by the test: its own choices, then OK.
template <class TForm>
TAnswer SetUp(std::function<void(TForm&)> choose) {
  return [choose](QDialog& dialog) {
    choose(dynamic_cast<TForm&>(dialog));
    return int(QDialog::Accepted);
  };
}

// The set-up dialog on "Specify Settings", whose "Configure" dialog gets the given choices and OK.
template <class TForm, class TSpecify>
TAnswer Specify(std::function<void(TSpecify&)> choose) {
  return [choose](QDialog& dialog) {
    if (auto* specify = dynamic_cast<TSpecify*>(&dialog)) {
      choose(*specify);
      return int(QDialog::Accepted);
    }
    auto& setup = dynamic_cast<TForm&>(dialog);
    setup.RadioButtonSpecify->click();
    setup.ButtonConfigure->click();
    return int(QDialog::Accepted);
  };
}

struct TFormatCase {
  const char* name;
  std::uint8_t format;  // OP_OutputFormat
  TAnswer answer;
  const char* codec;
  int sampleRate;
  int channels;
  int kbps;                 // the stream's bit rate, 0 when not checked
  bool xing;                // a variable-bit-rate MP3 header
};

std::vector<TFormatCase> FormatCases() {
  return {
      {"mp3 preset phone", 0, SetUp<TMp3FormatForm>([](auto& f) { f.ImageSlider->setValue(0); }), "mp3", 8000, 1, 16, false},
      {"mp3 preset cd", 0, SetUp<TMp3FormatForm>([](auto&) {}), "mp3", 44100, 2, 192, false},
      {"mp3 preset studio", 0, SetUp<TMp3FormatForm>([](auto& f) { f.ImageSlider->setValue(9); }), "mp3", 44100, 2, 256, false},
      {"mp3 constant 64 mono", 0,
       Specify<TMp3FormatForm, TMp3SettingsSpecifyForm>([](auto& f) {
         f.ComboBoxMode->setCurrentIndex(3);
         f.ComboBoxCBR->setCurrentIndex(4);
       }),
       "mp3", 44100, 1, 64, false},
      {"mp3 variable quality", 0,
       Specify<TMp3FormatForm, TMp3SettingsSpecifyForm>([](auto& f) {
         f.RadioButtonVBR->click();
         f.RadioButtonQuality->click();
         f.SliderQuality->setValue(9);
       }),
       "mp3", 44100, 2, 0, true},
      {"mp3 average 96", 0,
       Specify<TMp3FormatForm, TMp3SettingsSpecifyForm>([](auto& f) {
         f.RadioButtonVBR->click();
         f.RadioButtonABR->click();
         f.ComboBoxABR->setCurrentIndex(6);
         f.ComboBoxVBRMin->setCurrentIndex(0);
       }),
       "mp3", 44100, 2, 0, true},
      {"ogg preset voice", 1, SetUp<TOggFormatForm>([](auto& f) { f.ImageSlider->setValue(0); }), "vorbis", 44100, 1, 64, false},
      {"ogg preset studio", 1, SetUp<TOggFormatForm>([](auto& f) { f.ImageSlider->setValue(5); }), "vorbis", 44100, 2, 256, false},
      {"ogg average 128 mono", 1,
       Specify<TOggFormatForm, TOGGSettingsSpecifyForm>([](auto& f) {
         f.RadioButtonABR->click();
         f.ComboBoxABR->setCurrentIndex(2);
         f.RadioButtonMono->click();
       }),
       "vorbis", 44100, 1, 128, false},
      {"ogg quality", 1,
       Specify<TOggFormatForm, TOGGSettingsSpecifyForm>([](auto& f) {
         f.RadioButtonVBR->click();
         f.SliderQuality->setValue(90);
       }),
       "vorbis", 44100, 2, 0, false},
      {"wma phone", 2, SetUp<TWmaFormatForm>([](auto& f) { f.ImageSlider->setValue(0); }), "wmav2", 8000, 1, 24, false},
      {"wma fm", 2, SetUp<TWmaFormatForm>([](auto& f) { f.ImageSlider->setValue(1); }), "wmav2", 22050, 2, 32, false},
      {"wma studio", 2, SetUp<TWmaFormatForm>([](auto& f) { f.ImageSlider->setValue(6); }), "wmav2", 44100, 2, 192, false},
      {"wav preset fm", 3, SetUp<TWaveFormatForm>([](auto& f) { f.ImageSlider->setValue(0); }), "pcm_s16le", 22050, 2, 0, false},
      {"wav preset hi-fi", 3, SetUp<TWaveFormatForm>([](auto& f) { f.ImageSlider->setValue(2); }), "pcm_s16le", 96000, 2, 0, false},
      {"wav 8000 8 bits mono", 3,
       Specify<TWaveFormatForm, TWaveFormatSpecifyForm>([](auto& f) {
         f.ComboBoxSampleRate->setCurrentIndex(0);
         f.ComboBoxBitDepth->setCurrentIndex(0);
         f.RadioButtonMono->click();
       }),
       "pcm_u8", 8000, 1, 0, false},
      {"wav 48000 24 bits", 3,
       Specify<TWaveFormatForm, TWaveFormatSpecifyForm>([](auto& f) {
         f.ComboBoxSampleRate->setCurrentIndex(8);
         f.ComboBoxBitDepth->setCurrentIndex(2);
       }),
       "pcm_s24le", 48000, 2, 0, false},
      {"wav 32 bits", 3,
       Specify<TWaveFormatForm, TWaveFormatSpecifyForm>([](auto& f) { f.ComboBoxBitDepth->setCurrentIndex(3); }),
       "pcm_s32le", 44100, 2, 0, false},
  };
}

constexpr const char* kExtensions[] = {".mp3", ".ogg", ".wma", ".wav"};
constexpr int kFormatCodes[] = {TAudioFile2::kFormatMp3, TAudioFile2::kFormatOgg, TAudioFile2::kFormatWma,
                                TAudioFile2::kFormatWav};

// The record after the dialogs of the case, and the file server set up from it.
TGlobalVars ChooseThroughDialogs(const TFormatCase& c, TAudioFile2& file) {
  test::TScriptedDialogs script;
  const TRecorderDialogs dialogs = script.Dialogs();
  script.OnModal = c.answer;
  TGlobalVars vars;
  vars.OP_OutputFormat = c.format;
  EXPECT_TRUE(ShowOutputFormatSetup(c.format, nullptr, vars, dialogs));
  TAudioFile2LameEnc encoder;
  SetupOutputFormat(vars, file, encoder);
  return vars;
}

void ExpectProbe(const TFormatCase& c, const std::string& path, double seconds) {
  const auto fields = Probe(path);
  EXPECT_EQ(fields.count("codec_name") ? fields.at("codec_name") : "", c.codec);
  EXPECT_EQ(fields.count("sample_rate") ? fields.at("sample_rate") : "", std::to_string(c.sampleRate));
  EXPECT_EQ(fields.count("channels") ? fields.at("channels") : "", std::to_string(c.channels));
  if (c.kbps) {
    EXPECT_NEAR(std::atof(fields.count("bit_rate") ? fields.at("bit_rate").c_str() : "0"), c.kbps * 1000.0, c.kbps * 30.0);
  }
  // Encoder delay and whole frames (72 ms at 8000 Hz) add a little.
  EXPECT_NEAR(std::atof(fields.count("duration") ? fields.at("duration").c_str() : "0"), seconds, 0.25);
  if (c.format == 0) {
    EXPECT_EQ(pvx::test::ReadFileBytes(path).find("Xing") < 64, c.xing);
  }
}

TEST(OutputFormatFiles, DialogChoicesDecideTheWrittenFile) {
  pvx::test::TTempDir dir;
  for (const TFormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    TAudioFile2 file;
    ChooseThroughDialogs(c, file);
    const std::string path = dir.File(std::string("out") + kExtensions[c.format]);
    ASSERT_TRUE(file.CreateOutput(PathToWide(path), kFormatCodes[c.format]));
    const auto samples = pvx::test::SineSamples(file.SampleRate(), file.Channels(), 2.0, 440, 0.5);
    const std::size_t step = std::size_t(PcmBytesForMs(file.SampleRate(), file.Channels(), 200)) / 2;
    for (std::size_t at = 0; at < samples.size(); at += step)
      ASSERT_TRUE(file.WriteBlock(SamplesToBlock({samples.data() + at, std::min(step, samples.size() - at)})));
    ASSERT_TRUE(file.Close());
    ExpectProbe(c, path, 2.0);
  }
}

// The quality field of the variable-bit-rate header in an MP3's first frame (the "Xing" or "Info" header
// that LAME writes), or -1 when there is none.
long LameTagQuality(const std::string& bytes) {
  std::size_t at = bytes.find("Xing");
  if (at == std::string::npos || at > 200) at = bytes.find("Info");
  if (at == std::string::npos || at > 200 || bytes.size() < at + 160) return -1;
  const auto be32 = [&](std::size_t i) {
    return (long(std::uint8_t(bytes[i])) << 24) | (long(std::uint8_t(bytes[i + 1])) << 16) |
           (long(std::uint8_t(bytes[i + 2])) << 8) | long(std::uint8_t(bytes[i + 3]));
  };
  const long flags = be32(at + 4);
  std::size_t field = at + 8;
  if (flags & 1) field += 4;    // frame count
  if (flags & 2) field += 4;    // byte count
  if (flags & 4) field += 100;  // seek table
  return flags & 8 ? be32(field) : -1;
}

// What LAME itself writes into that field for -V level at 44100 Hz (100 - 10 x level), from a second of
// silence encoded directly.
long ReferenceLameTagQuality(int level) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, 44100);
  lame_set_out_samplerate(lame, 44100);  // else LAME resamples at the low levels
  lame_set_num_channels(lame, 2);
  lame_set_VBR(lame, vbr_mtrh);
  lame_set_VBR_quality(lame, float(level));
  lame_set_bWriteVbrTag(lame, 1);
  EXPECT_GE(lame_init_params(lame), 0);
  std::vector<short> silence(44100 * 2);
  std::vector<unsigned char> out(100000);
  lame_encode_buffer_interleaved(lame, silence.data(), 44100, out.data(), int(out.size()));
  lame_encode_flush(lame, out.data(), int(out.size()));
  std::string tag(2880, '\0');
  tag.resize(lame_get_lametag_frame(lame, reinterpret_cast<unsigned char*>(tag.data()), tag.size()));
  lame_close(lame);
  return LameTagQuality(tag);
}

// The quality slider of the MP3 dialog, through the dialogs to the file: its "High: 0" end is LAME's best
// variable-bit-rate quality (-V0), its "Low: 9" end the smallest (-V9), and the default level 2 is -V2.
TEST(OutputFormatFiles, Mp3QualityLevelIsLameVbrQuality) {
  pvx::test::TTempDir dir;
  struct TLevelCase {
    const char* name;
    int slider;  // -1: the dialog left as it opens with the defaults
    int level;   // shown in the dialog and expected as LAME's -V
  };
  for (const TLevelCase& c : {TLevelCase{"high end", 9, 0}, TLevelCase{"default", -1, 2}, TLevelCase{"low end", 0, 9}}) {
    SCOPED_TRACE(c.name);
    QString shown;
    const TFormatCase formatCase{c.name, 0,
                                 Specify<TMp3FormatForm, TMp3SettingsSpecifyForm>([&](auto& f) {
                                   f.RadioButtonVBR->click();
                                   f.RadioButtonQuality->click();
                                   if (c.slider >= 0) f.SliderQuality->setValue(c.slider);
                                   shown = f.LabelQuality->text();
                                 }),
                                 "mp3", 44100, 2, 0, true};
    TAudioFile2 file;
    const TGlobalVars vars = ChooseThroughDialogs(formatCase, file);
    EXPECT_EQ(shown, QString::number(c.level));
    EXPECT_EQ(vars.OutputMP3QualityLevelValue, c.level);
    EXPECT_EQ(file.FormatDescription(), "MP3 VBR quality " + std::to_string(c.level) + ", 44100 Hz, Stereo");
    const std::string path = dir.File(std::string("level") + std::to_string(c.level) + ".mp3");
    ASSERT_TRUE(file.CreateOutput(PathToWide(path), TAudioFile2::kFormatMp3));
    const auto samples = pvx::test::SineSamples(44100, 2, 2.0, 440, 0.5);
    ASSERT_TRUE(file.WriteBlock(SamplesToBlock(samples)));
    ASSERT_TRUE(file.Close());
    const long quality = LameTagQuality(pvx::test::ReadFileBytes(path));
    EXPECT_NE(quality, -1) << "no quality field in the header";
    EXPECT_EQ(quality, ReferenceLameTagQuality(c.level));
  }
  // The field tells the two ends apart, so the comparison above can see a reversed scale.
  EXPECT_NE(ReferenceLameTagQuality(0), ReferenceLameTagQuality(9));
}

// What each WMA preset says in its dialog is what its file holds: the rate, the sample rate and the
// channels of the description against ffprobe's reading of a file written with the preset.
TEST(OutputFormatFiles, EveryWmaPresetWritesWhatItsDialogSays) {
  pvx::test::OffscreenApplication();
  pvx::test::TTempDir dir;
  for (int position = 0; position <= 6; ++position) {
    TGlobalVars vars;
    vars.OutputWMAPresets = std::uint8_t(position);
    TWmaFormatForm form(nullptr, vars);
    form.LoadFromSettings();
    form.show();
    const std::string description = form.LabelPresetDescription->text().toStdString();
    SCOPED_TRACE(description);
    int kbps = 0, rate = 0;
    char channels[8] = {};
    std::string plain = description;
    std::erase(plain, ',');
    ASSERT_EQ(std::sscanf(plain.c_str(), "[WMA %d kbps %d Hz %7[A-Za-z]]", &kbps, &rate, channels), 3);
    form.SaveToSettings();
    vars.OP_OutputFormat = 2;
    TAudioFile2 file;
    TAudioFile2LameEnc encoder;
    SetupOutputFormat(vars, file, encoder);
    const std::string path = dir.File("preset" + std::to_string(position) + ".wma");
    ASSERT_TRUE(file.CreateOutput(PathToWide(path), TAudioFile2::kFormatWma));
    const auto samples = pvx::test::SineSamples(file.SampleRate(), file.Channels(), 2.0, 440, 0.5);
    ASSERT_TRUE(file.WriteBlock(SamplesToBlock(samples)));
    ASSERT_TRUE(file.Close());
    const auto fields = Probe(path);
    EXPECT_EQ(fields.count("bit_rate") ? fields.at("bit_rate") : "", std::to_string(kbps * 1000));
    EXPECT_EQ(fields.count("sample_rate") ? fields.at("sample_rate") : "", std::to_string(rate));
    EXPECT_EQ(fields.count("channels") ? fields.at("channels") : "", std::string(channels) == "Mono" ? "1" : "2");
  }
}

class OutputFormatRecordingTest : public pvx::test::PulseTest {};

// As the main window records: capture at the encoder's rate and channels, blocks of 200 ms into the file.
TEST_F(OutputFormatRecordingTest, WhatTheSinkPlaysIsRecordedInTheChosenFormat) {
  const auto cases = FormatCases();
  for (const char* name : {"mp3 constant 64 mono", "ogg preset studio", "wma fm", "wav 8000 8 bits mono"}) {
    const auto c = *std::find_if(cases.begin(), cases.end(), [&](const TFormatCase& k) { return std::string(k.name) == name; });
    SCOPED_TRACE(c.name);
    TAudioFile2 file;
    ChooseThroughDialogs(c, file);
    const std::string path = fDaemon->File(std::string("recorded") + kExtensions[c.format]);
    ASSERT_TRUE(file.CreateOutput(PathToWide(path), kFormatCodes[c.format]));
    TAudioRecord2 record;
    ASSERT_FALSE(record.Devices().empty());
    record.SetFormat(file.SampleRate(), file.Channels());
    record.SetBlockSize(record.BytesForMs(200));
    // Ten blocks of 200 ms make two seconds of file, from the first block that hears the tone: the player
    // may take a while to start on a busy machine.
    int blocks = 0;
    record.OnEndArrayRecord = [&](int) {
      const TAudioBlock block = record.GetBlock();
      const auto samples = BlockSamples(block);
      if (blocks == 0 && std::none_of(samples.begin(), samples.end(), [](std::int16_t s) { return std::abs(s) > 1000; }))
        return;
      file.WriteBlock(block);
      ++blocks;
    };
    record.Start();
    ASSERT_EQ(record.LastError(), 0);
    const auto player = fDaemon->Play(pvx::test::SineSamples(44100, 2, 20.0, 440, 0.5));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (blocks < 10 && std::chrono::steady_clock::now() < deadline) {
      record.ProcessEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    record.Stop();
    ASSERT_EQ(blocks, 10);
    ASSERT_TRUE(file.Close());
    ExpectProbe(c, path, 2.0);
    // The tone came through.
    EXPECT_NEAR(pvx::test::DominantFrequency(pvx::test::DecodeWithFfmpeg(path, 1), c.sampleRate), 440, 2);
  }
}

}  // namespace
}  // namespace pvx::recorder
