// The recorder's non-visual component: an owner reference, interface queries by identifier and free
// notification, so that a component learns when another one it refers to goes away.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace pvx {

struct TGUID {
  std::uint32_t D1;
  std::uint16_t D2;
  std::uint16_t D3;
  std::array<std::uint8_t, 8> D4;
  bool operator==(const TGUID&) const = default;
};

enum class TOperation { opInsert, opRemove };

class TComponent;
using TNotifyEvent = std::function<void(TComponent* Sender)>;

class TComponent {
public:
  explicit TComponent(TComponent* AOwner) : fOwner(AOwner) {}
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return fOwner; }

  // The object implementing the interface IID on behalf of this component, or nullptr.
  virtual void* QueryInterface(const TGUID& IID) { return nullptr; }

  // Called once the component's settings are in place; components that start by themselves do it here.
  virtual void Loaded() {}

  // AComponent's Notification (this, opRemove) is called when this component is destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation) {}

private:
  TComponent* fOwner;
  std::vector<TComponent*> fFreeNotifies;
};

// The interface I of a component (I names its identifier as I::IID), or nullptr.
template <class I>
I* Supports(TComponent* AComponent) {
  return AComponent ? static_cast<I*>(AComponent->QueryInterface(I::IID)) : nullptr;
}

}  // namespace pvx
