// The capture server: records 16-bit PCM blocks from a PulseAudio source, with the source's mixer
// controls, automatic gain control and voice activation.
//
// Devices are the server's sources, known by their names, which stay the same however the server's list
// changes; the monitor source of a sink is "what the sound card plays", and the monitor of the default sink
// is the chosen device at first. The device chosen stays chosen while other sources come and go (a headset
// plugged in, the server restarted), and while it is away itself; Start then fails with kNoDevice, after
// which the server's default device is the chosen one.
// A device's mixer lines are its ports (a source without ports has one line, named as the device); the
// selected line is the active port. Volume (0..65535, 65535 = the source at 100 %), balance (0 left ..
// 100 right) and the extra controls (0: "Mute", a Boolean) belong to the device and are the same on
// every line. The server is reached on first use; without one there are no devices and Start fails. A
// server that does not answer keeps the devices and the choice as they were last read, and Start fails
// with kNoAnswer without waiting for it again.
//
// Events: OnEndArrayRecord is raised only from ProcessEvents, on the thread that calls it, which must be
// the thread that owns the object (the user-interface thread calls it from a short timer, every 10 to 50
// ms); the block it announces is the one GetBlock returns until the next event. PulseAudio buffers the
// sound between calls. Handlers may call any method, Stop included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/audio/audio_block.h"
#include "platform/audio/pulse_context.h"
#include "platform/audio/pulse_stream.h"
#include "platform/audio/recording_level_control.h"

namespace pvx {

// The value of an extra mixer control: a switch or a level.
using TControlValue = std::variant<bool, int>;

class TAudioRecord2 {
public:
  TAudioRecord2();
  ~TAudioRecord2();
  TAudioRecord2(const TAudioRecord2&) = delete;
  TAudioRecord2& operator=(const TAudioRecord2&) = delete;

  // LastError after a failed start, or once capture stopped by itself.
  static constexpr int kNoServer = 1;       // no sound server answers
  static constexpr int kNoDevice = 2;       // the selected device is not there
  static constexpr int kStreamRefused = 3;  // the server would not record from it
  static constexpr int kDeviceLost = 4;     // the device or its server went away while recording
  static constexpr int kNoAnswer = 5;       // the server is there but does not answer (stopped, starved)

  // Whether a sound server answers (connecting to one that has started since the last call).
  bool ServerRunning() { return Connected(); }
  // A device as the server lists it: its source's name, which stays the same while it is there, and the
  // name shown to the user.
  struct TDevice {
    std::string ID;
    std::string Name;
  };
  // Reads the server's device list afresh; while the server does not answer, the list as last read.
  std::vector<TDevice> Devices();
  // The source name of the chosen device, listed or away; empty while none is chosen.
  std::string ChosenDevice();
  // Chooses the device by its source's name; an empty name chooses none.
  void SelectDeviceByName(const std::string& id);

  int MixerLineCount();
  void SelectMixerLine(int line);
  std::string MixerLineName();
  int MixerLineSelected();
  // Makes the selected line the recording source (flag -1); 0 changes nothing.
  void SetMixerLineSelected(int flag);

  int HasVolume();
  int Volume();
  void SetVolume(int volume);
  int HasBalance();
  int Balance();
  void SetBalance(int balance);
  int LastControlIndex();
  std::string ControlName(int index);
  TControlValue GetControlValue(int index);
  void SetControlValue(int index, const TControlValue& value);

  // Capture format, 16-bit PCM; false (format kept) for other than 1 or 2 channels or 1..384000 Hz.
  bool SetFormat(int sampleRate, int channels) { return fFormat.Set(sampleRate, channels); }
  int BytesForMs(int ms) const { return fFormat.BytesForMs(ms); }
  // Bytes per block, whole sample frames (at least one).
  void SetBlockSize(int bytes);
  // LastError is 0 when capture runs, non-zero when no server answered or the device cannot record.
  void Start();
  void Stop();
  int LastError() const { return fLastError; }
  TAudioBlock GetBlock() const { return fBlock; }
  // The device recorded from is suspended (by the user, a profile switch): it delivers nothing until it is
  // resumed, and capture goes on then.
  bool Suspended() const;
  // Ends the capture and takes out what was captured up to now and not yet announced as a block (through
  // the level logic), so that a recording that stops or pauses keeps all it heard until then: its last
  // fraction of a block, and what the server captured while the owner was behind; raises no event. Stop
  // follows, and Start begins anew.
  TAudioBlock TakeRemainder();

  void SetAGCEnabled(int flag) { fGainControl.Enabled = flag != 0; }
  void SetAGCAttackTime(int ms) { fGainControl.AttackTimeMs = ms; }
  void SetAGCHighLevel(int db) { fGainControl.HighLevelDb = db; }
  void SetAGCLowLevel(int db) { fGainControl.LowLevelDb = db; }
  void SetVoiceActivated(int flag) { fVoiceActivation.Enabled = flag != 0; }
  void SetVoiceAttackTime(int ms) { fVoiceActivation.AttackTimeMs = ms; }
  void SetVoiceReleaseTime(int ms) { fVoiceActivation.ReleaseTimeMs = ms; }
  void SetVoiceAttackLevel(int db) { fVoiceActivation.AttackLevelDb = db; }
  void SetVoiceReleaseLevel(int db) { fVoiceActivation.ReleaseLevelDb = db; }

  void ProcessEvents();

  std::function<void(int blockNumber)> OnEndArrayRecord;

private:
  struct TPort {
    std::string Name;
    std::string Description;
  };
  struct TSource {
    std::uint32_t Index = 0;
    std::string Name;
    std::string Description;
    std::vector<TPort> Ports;
    std::string ActivePort;
    pa_cvolume Volume{};
    pa_channel_map Map{};
    bool Muted = false;
  };

  bool Connected();
  // Connected, and the server answers requests.
  bool Answering();
  void ReadDevices();
  TSource* Selected();
  TSource* Controllable();
  // Runs a control operation and reads the devices again to show its effect.
  void Apply(pa_operation* operation);
  void CollectCaptured();
  void TakeCaptured();
  void DeliverBlocks();

  std::unique_ptr<TPulseContext> fPulse;
  std::vector<TSource> fSources;
  // The chosen device's place in the last reading, from 1; 0 while it is not listed.
  int fDevice = 0;
  // The first reading that finds devices picks the default one; a choice among none is no choice.
  bool fDeviceChosen = false;
  // The name of the chosen device's source, by which every reading finds it again; empty while no device
  // is chosen.
  std::string fChosenSource;
  int fLine = 1;
  TPcmFormat fFormat;
  int fBlockBytes = 35280;
  int fLastError = 0;
  TPulseStream fStream;
  TAudioBlock fRaw;        // captured, not yet through the level logic
  TAudioBlock fProcessed;  // through the level logic, not yet a whole block
  TAudioBlock fBlock;
  int fBlockNumber = 0;
  // Bytes the stream delivered since it started, holes included: the server's count of what it captured.
  std::int64_t fReceived = 0;
  TAutomaticGainControl fGainControl;
  TVoiceActivation fVoiceActivation;
};

}  // namespace pvx
