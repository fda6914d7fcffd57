#include "platform/audio/audio_record_server.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pvx {

namespace {

constexpr int kWindowsPerSecond = 100;  // the level logic works on 10 ms windows
constexpr int kFragmentMs = 50;         // how often the server hands captured sound over
// Bound on the captured fragments taken in one call, so a backlog cannot hold the owner's thread.
constexpr int kMaxFragmentsPerCall = 1000;
// A take holds the chosen device alone: the server may not move the stream to another source when that
// one goes away (unplugged); the stream fails instead, and the recording ends there.
constexpr auto kRecordFlags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);

struct TServerNames {
  std::string DefaultSink;
  std::string DefaultSource;
};

}  // namespace

TAudioRecord2::TAudioRecord2() = default;

TAudioRecord2::~TAudioRecord2() { Stop(); }

bool TAudioRecord2::Connected() { return TPulseContext::Keep(fPulse); }

bool TAudioRecord2::Answering() { return Connected() && fPulse->Answering(); }

void TAudioRecord2::ReadDevices() {
  if (!Connected()) {
    fSources.clear();
    fDevice = 0;
    return;
  }
  // A server that does not answer is not asked; what it answered last stands.
  if (!fPulse->Answering()) return;
  TServerNames names;
  const bool named = fPulse->Wait(pa_context_get_server_info(
      fPulse->Context(),
      [](pa_context*, const pa_server_info* info, void* user) {
        auto* names = static_cast<TServerNames*>(user);
        if (info->default_sink_name) names->DefaultSink = info->default_sink_name;
        if (info->default_source_name) names->DefaultSource = info->default_source_name;
      },
      &names));
  if (!named) return;
  std::vector<TSource> sources;
  std::vector<std::string> monitorOf;
  struct TListing {
    std::vector<TSource>& Sources;
    std::vector<std::string>& MonitorOf;
  } listing{sources, monitorOf};
  const bool listed = fPulse->Wait(pa_context_get_source_info_list(
      fPulse->Context(),
      [](pa_context*, const pa_source_info* info, int eol, void* user) {
        if (eol != 0 || !info) return;
        auto* listing = static_cast<TListing*>(user);
        TSource source;
        source.Index = info->index;
        source.Name = info->name ? info->name : "";
        source.Description = info->description ? info->description : source.Name;
        for (std::uint32_t i = 0; i < info->n_ports; ++i)
          source.Ports.push_back({info->ports[i]->name, info->ports[i]->description ? info->ports[i]->description
                                                                                       : info->ports[i]->name});
        if (info->active_port) source.ActivePort = info->active_port->name;
        source.Volume = info->volume;
        source.Map = info->channel_map;
        source.Muted = info->mute != 0;
        listing->Sources.push_back(std::move(source));
        listing->MonitorOf.push_back(info->monitor_of_sink_name ? info->monitor_of_sink_name : "");
      },
      &listing));
  if (!listed) return;
  fSources = std::move(sources);
  if (fDeviceChosen) {
    // A chosen source that is away, or no name, is no device in the list.
    const auto chosen = std::find_if(fSources.begin(), fSources.end(),
                                     [this](const TSource& source) { return source.Name == fChosenSource; });
    const bool listed = chosen != fSources.end() && !fChosenSource.empty();
    fDevice = listed ? static_cast<int>(chosen - fSources.begin()) + 1 : 0;
    return;
  }
  // No choice yet: the server's default device.
  fDeviceChosen = !fSources.empty();
  fDevice = fDeviceChosen ? 1 : 0;
  for (std::size_t i = 0; i < fSources.size(); ++i) {
    if (!names.DefaultSink.empty() && monitorOf[i] == names.DefaultSink) {
      fDevice = static_cast<int>(i) + 1;
      break;
    }
    if (fSources[i].Name == names.DefaultSource) fDevice = static_cast<int>(i) + 1;
  }
  fChosenSource = fDeviceChosen ? fSources[static_cast<std::size_t>(fDevice - 1)].Name : std::string();
}

TAudioRecord2::TSource* TAudioRecord2::Selected() {
  if (!fDeviceChosen) ReadDevices();
  if (fDevice < 1 || fDevice > static_cast<int>(fSources.size())) return nullptr;
  return &fSources[static_cast<std::size_t>(fDevice - 1)];
}

// A change is asked of a server that answers only.
TAudioRecord2::TSource* TAudioRecord2::Controllable() { return Answering() ? Selected() : nullptr; }

void TAudioRecord2::Apply(pa_operation* operation) {
  if (!operation) return;
  fPulse->Wait(operation);
  ReadDevices();
}

std::vector<TAudioRecord2::TDevice> TAudioRecord2::Devices() {
  ReadDevices();
  std::vector<TDevice> devices;
  for (const TSource& source : fSources) devices.push_back({source.Name, source.Description});
  return devices;
}

std::string TAudioRecord2::ChosenDevice() {
  if (!fDeviceChosen) ReadDevices();
  return fChosenSource;
}

void TAudioRecord2::SelectDeviceByName(const std::string& id) {
  fDeviceChosen = true;
  fChosenSource = id;
  fLine = 1;
  ReadDevices();
}

int TAudioRecord2::MixerLineCount() {
  const TSource* source = Selected();
  return source ? std::max<int>(1, static_cast<int>(source->Ports.size())) : 0;
}

void TAudioRecord2::SelectMixerLine(int line) { fLine = line; }

std::string TAudioRecord2::MixerLineName() {
  const TSource* source = Selected();
  if (!source || fLine < 1 || fLine > MixerLineCount()) return {};
  return source->Ports.empty() ? source->Description : source->Ports[static_cast<std::size_t>(fLine - 1)].Description;
}

int TAudioRecord2::MixerLineSelected() {
  const TSource* source = Selected();
  if (!source || fLine < 1 || fLine > MixerLineCount()) return 0;
  if (source->Ports.empty()) return 1;
  return source->Ports[static_cast<std::size_t>(fLine - 1)].Name == source->ActivePort ? 1 : 0;
}

void TAudioRecord2::SetMixerLineSelected(int flag) {
  const TSource* source = Controllable();
  if (flag == 0 || !source || source->Ports.empty() || fLine < 1 || fLine > MixerLineCount()) return;
  Apply(pa_context_set_source_port_by_index(fPulse->Context(), source->Index,
                                            source->Ports[static_cast<std::size_t>(fLine - 1)].Name.c_str(),
                                            nullptr, nullptr));
}

int TAudioRecord2::HasVolume() { return Selected() ? 1 : 0; }

int TAudioRecord2::Volume() {
  const TSource* source = Selected();
  if (!source) return 0;
  const std::uint64_t volume = pa_cvolume_max(&source->Volume);
  return static_cast<int>(std::min<std::uint64_t>(65535, (volume * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM));
}

void TAudioRecord2::SetVolume(int volume) {
  const TSource* source = Controllable();
  if (!source) return;
  pa_cvolume levels = source->Volume;
  const auto scaled = static_cast<std::uint64_t>(std::clamp(volume, 0, 65535)) * PA_VOLUME_NORM / 65535;
  pa_cvolume_scale(&levels, static_cast<pa_volume_t>(scaled));
  Apply(pa_context_set_source_volume_by_index(fPulse->Context(), source->Index, &levels, nullptr, nullptr));
}

int TAudioRecord2::HasBalance() {
  const TSource* source = Selected();
  return source && pa_channel_map_can_balance(&source->Map) ? 1 : 0;
}

int TAudioRecord2::Balance() {
  const TSource* source = Selected();
  if (!source || !pa_channel_map_can_balance(&source->Map)) return 50;
  return static_cast<int>(std::lround((pa_cvolume_get_balance(&source->Volume, &source->Map) + 1) * 50));
}

void TAudioRecord2::SetBalance(int balance) {
  const TSource* source = Controllable();
  if (!source || !pa_channel_map_can_balance(&source->Map)) return;
  pa_cvolume levels = source->Volume;
  if (!pa_cvolume_set_balance(&levels, &source->Map, std::clamp(balance, 0, 100) / 50.0 - 1)) return;
  Apply(pa_context_set_source_volume_by_index(fPulse->Context(), source->Index, &levels, nullptr, nullptr));
}

int TAudioRecord2::LastControlIndex() { return Selected() ? 0 : -1; }

std::string TAudioRecord2::ControlName(int index) { return index == 0 && Selected() ? "Mute" : std::string(); }

TControlValue TAudioRecord2::GetControlValue(int index) {
  const TSource* source = Selected();
  return index == 0 && source ? source->Muted : false;
}

void TAudioRecord2::SetControlValue(int index, const TControlValue& value) {
  const TSource* source = Controllable();
  if (index != 0 || !source) return;
  const bool mute = std::holds_alternative<bool>(value) ? std::get<bool>(value) : std::get<int>(value) != 0;
  Apply(pa_context_set_source_mute_by_index(fPulse->Context(), source->Index, mute ? 1 : 0, nullptr, nullptr));
}

void TAudioRecord2::SetBlockSize(int bytes) { fBlockBytes = bytes; }

void TAudioRecord2::Start() {
  Stop();
  fLastError = 0;
  // The devices as the server has them now: a server that restarted numbers them anew.
  ReadDevices();
  if (!fPulse) {
    fLastError = kNoServer;
    return;
  }
  if (!fPulse->Answering()) {
    fLastError = kNoAnswer;
    return;
  }
  const TSource* source = Selected();
  // A chosen device that went away is not replaced unannounced by another; once that is said, the
  // server's default device is the current one.
  if (!source) {
    fLastError = kNoDevice;
    if (!fChosenSource.empty()) fDeviceChosen = false;
    return;
  }
  fStream = fPulse->NewStream("Recording", fFormat);
  pa_buffer_attr attributes = TPulseContext::ServerChosenBuffer();
  attributes.fragsize = static_cast<std::uint32_t>(BytesForMs(kFragmentMs));
  if (!fStream ||
      pa_stream_connect_record(fStream.get(), source->Name.c_str(), &attributes, kRecordFlags) < 0 ||
      !fPulse->WaitReady(fStream.get())) {
    fStream.reset();
    fLastError = fPulse->Answering() ? kStreamRefused : kNoAnswer;
    return;
  }
  const int frameBytes = PcmFrameBytes(fFormat.Channels);
  fBlockBytes = std::max(frameBytes, fBlockBytes - fBlockBytes % frameBytes);
  fBlockNumber = 0;
  fReceived = 0;
  fVoiceActivation.Reset();
}

bool TAudioRecord2::Suspended() const { return fStream && pa_stream_is_suspended(fStream.get()) == 1; }

void TAudioRecord2::Stop() {
  if (fPulse) fPulse->Close(fStream);
  fStream.reset();
  fRaw.clear();
  fProcessed.clear();
}

void TAudioRecord2::ProcessEvents() {
  if (!fStream) return;
  fPulse->Iterate();
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(fStream.get()))) {
    // What came through the level logic before the device went still belongs to the take.
    fPulse->Close(fStream);
    fStream.reset();
    fRaw.clear();
    fLastError = kDeviceLost;
    return;
  }
  TakeCaptured();
  DeliverBlocks();
}

TAudioBlock TAudioRecord2::TakeRemainder() {
  if (fStream) CollectCaptured();
  TAudioBlock remainder = std::move(fProcessed);
  fProcessed.clear();
  return remainder;
}

// The owner may have fallen behind (a busy machine): the server holds, or still sends, sound captured
// before this call. Capture stops here, and what the server says it captured up to then is taken in as it
// comes. A starved server sends it slowly: the wait goes on while sound keeps coming, and ends one answer
// time after the last of it.
void TAudioRecord2::CollectCaptured() {
  fPulse->Iterate();
  TakeCaptured();
  if (!fPulse->Answering() || !fPulse->Wait(pa_stream_cork(fStream.get(), 1, nullptr, nullptr)) ||
      !fPulse->Wait(pa_stream_update_timing_info(fStream.get(), nullptr, nullptr)))
    return;
  const pa_timing_info* timing = pa_stream_get_timing_info(fStream.get());
  if (!timing) return;
  const std::int64_t captured = timing->write_index;
  const auto allTaken = [&] {
    TakeCaptured();
    return fReceived >= captured || !PA_STREAM_IS_GOOD(pa_stream_get_state(fStream.get()));
  };
  for (std::int64_t before = -1; fReceived != before;) {
    before = fReceived;
    if (fPulse->WaitUntil(allTaken)) return;
  }
}

// Moves what the server captured through the level logic, in whole windows.
void TAudioRecord2::TakeCaptured() {
  for (int fragment = 0; fragment < kMaxFragmentsPerCall; ++fragment) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(fStream.get(), &data, &bytes) < 0 || bytes == 0) break;
    if (data) {
      const auto* begin = static_cast<const std::uint8_t*>(data);
      fRaw.insert(fRaw.end(), begin, begin + bytes);
    } else {
      fRaw.insert(fRaw.end(), bytes, 0);  // a hole in the capture is silence
    }
    fReceived += static_cast<std::int64_t>(bytes);
    pa_stream_drop(fStream.get());
  }
  const std::size_t windowFrames = static_cast<std::size_t>(std::max(1, fFormat.SampleRate / kWindowsPerSecond));
  const std::size_t windowSamples = windowFrames * static_cast<std::size_t>(fFormat.Channels);
  const double windowMs = static_cast<double>(windowFrames) * 1000.0 / fFormat.SampleRate;
  std::vector<std::int16_t> window(windowSamples);
  std::vector<std::int16_t> kept;
  std::size_t used = 0;
  for (; fRaw.size() - used >= windowSamples * 2; used += windowSamples * 2) {
    std::memcpy(window.data(), fRaw.data() + used, windowSamples * 2);
    fGainControl.Process(window, windowMs);
    fVoiceActivation.Process(window, windowMs, kept);
  }
  fRaw.erase(fRaw.begin(), fRaw.begin() + static_cast<std::ptrdiff_t>(used));
  const TAudioBlock bytes = SamplesToBlock(kept);
  fProcessed.insert(fProcessed.end(), bytes.begin(), bytes.end());
}

void TAudioRecord2::DeliverBlocks() {
  const auto blockBytes = static_cast<std::size_t>(fBlockBytes);
  while (fStream && fProcessed.size() >= blockBytes) {
    fBlock.assign(fProcessed.begin(), fProcessed.begin() + static_cast<std::ptrdiff_t>(blockBytes));
    fProcessed.erase(fProcessed.begin(), fProcessed.begin() + static_cast<std::ptrdiff_t>(blockBytes));
    ++fBlockNumber;
    if (OnEndArrayRecord) OnEndArrayRecord(fBlockNumber);
  }
}

}  // namespace pvx
