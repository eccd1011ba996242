find_package(PkgConfig REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)

# libcurl and librsvg (with cairo) are opened at first use (platform/core/shared_library.h):
# only their headers are needed here, so a start that uses neither loads neither.
add_library(tellomi_lazy_libraries INTERFACE)
target_include_directories(tellomi_lazy_libraries INTERFACE ${CURL_INCLUDE_DIRS} ${RSVG_INCLUDE_DIRS})
target_link_libraries(tellomi_lazy_libraries INTERFACE ${CMAKE_DL_LIBS})

# Everything only the platform layer may see.
add_library(tellomi_thirdparty INTERFACE)
target_link_libraries(tellomi_thirdparty INTERFACE
  SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer
  box2d::box2d SQLite::SQLite3 spdlog::spdlog
  PkgConfig::HTTPLIB tellomi_lazy_libraries)
target_compile_definitions(tellomi_thirdparty INTERFACE SDL_MAIN_HANDLED SPDLOG_FMT_EXTERNAL)
