// Little CMS, bound when the first picture with a colour profile is decoded rather than when a program
// starts: few pictures carry one, and a linked library is loaded and relocated by every process, which for
// a short job costs more than its work. Only its header (types and constants) is used at build time.
#pragma once

#include <lcms2.h>

namespace pvx {

// The entry points of Little CMS that the picture decoders use, with their declared types.
struct TLcmsLibrary {
  decltype(&::cmsOpenProfileFromMem) OpenProfileFromMem = nullptr;
  decltype(&::cmsCreate_sRGBProfile) Create_sRGBProfile = nullptr;
  decltype(&::cmsGetColorSpace) GetColorSpace = nullptr;
  decltype(&::cmsCreateTransform) CreateTransform = nullptr;
  decltype(&::cmsDoTransform) DoTransform = nullptr;
  decltype(&::cmsDeleteTransform) DeleteTransform = nullptr;
  decltype(&::cmsCloseProfile) CloseProfile = nullptr;
};

// The library, loaded on the first call and kept for the life of the process. Throws ESharedLibrary (its
// message says which library and why) when liblcms2.so.2 cannot be loaded or lacks an entry point.
const TLcmsLibrary& LcmsLibrary();

}  // namespace pvx
