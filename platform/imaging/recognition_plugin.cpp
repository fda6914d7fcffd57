#include "platform/imaging/recognition_plugin.h"

#include <dlfcn.h>

#include "platform/imaging/recognition_plugin_abi.h"

namespace pvx {

TOCRObject::TOCRObject(std::shared_ptr<TRecognitionPlugin> plugin, void* handle)
    : fPlugin(std::move(plugin)), fHandle(handle) {}

TOCRObject::~TOCRObject() { fPlugin->fFree(fHandle); }

TRecognitionPlugin::TRecognitionPlugin(void* library) : fLibrary(library) {}

TRecognitionPlugin::~TRecognitionPlugin() { ::dlclose(fLibrary); }

std::shared_ptr<TRecognitionPlugin> TRecognitionPlugin::Load(const std::string& path) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  std::shared_ptr<TRecognitionPlugin> plugin(new TRecognitionPlugin(library));
  plugin->fCreate = reinterpret_cast<TPluginCreateOCR>(::dlsym(library, kPluginCreateOCR));
  plugin->fFree = reinterpret_cast<TPluginFreeOCR>(::dlsym(library, kPluginFreeOCR));
  if (!plugin->fCreate || !plugin->fFree) return nullptr;
  return plugin;
}

std::shared_ptr<TOCRObject> TRecognitionPlugin::CreateOCR(const std::string& language, int reserved) {
  void* handle = fCreate(language.c_str(), reserved);
  if (!handle) return nullptr;
  return std::make_shared<TOCRObject>(shared_from_this(), handle);
}

}  // namespace pvx
