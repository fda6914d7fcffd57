#include "recorder/audio/component.h"

#include <algorithm>

namespace pvx {

TComponent::~TComponent() {
  // Each partner may unlink itself while being told, so take them one at a time from the back.
  while (!fFreeNotifies.empty()) {
    TComponent* partner = fFreeNotifies.back();
    fFreeNotifies.pop_back();
    std::erase(partner->fFreeNotifies, this);
    partner->Notification(this, TOperation::opRemove);
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(fFreeNotifies.begin(), fFreeNotifies.end(), AComponent) == fFreeNotifies.end()) {
    fFreeNotifies.push_back(AComponent);
    AComponent->fFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  std::erase(fFreeNotifies, AComponent);
  std::erase(AComponent->fFreeNotifies, this);
}

}  // namespace pvx
