#include "engine/core/program_resources.h"

#include "resources/program_resource_data.h"

namespace pvx {

std::string_view ProgramResource(std::int32_t id) {
  for (const generated::TResourceBytes& resource : generated::kProgramResources)
    if (resource.Id == id) return {reinterpret_cast<const char*>(resource.Bytes), resource.Size};
  return {};
}

}  // namespace pvx
