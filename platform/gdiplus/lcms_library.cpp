#include "platform/gdiplus/lcms_library.h"

#include "platform/os/shared_library.h"

namespace pvx {

namespace {

TLcmsLibrary Load() {
  const TSharedLibrary library("liblcms2.so.2");
  TLcmsLibrary lcms;
  library.Bind("cmsOpenProfileFromMem", lcms.OpenProfileFromMem);
  library.Bind("cmsCreate_sRGBProfile", lcms.Create_sRGBProfile);
  library.Bind("cmsGetColorSpace", lcms.GetColorSpace);
  library.Bind("cmsCreateTransform", lcms.CreateTransform);
  library.Bind("cmsDoTransform", lcms.DoTransform);
  library.Bind("cmsDeleteTransform", lcms.DeleteTransform);
  library.Bind("cmsCloseProfile", lcms.CloseProfile);
  return lcms;
}

}  // namespace

const TLcmsLibrary& LcmsLibrary() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const TLcmsLibrary lcms = Load();
  return lcms;
}

}  // namespace pvx
