# How the provider links its dependencies. The release build takes gRPC, protobuf, Abseil,
# OpenSSL, zlib and libstdc++ from their static archives, so a start maps a handful of shared
# objects instead of ~80; sanitizer and fuzzing builds keep the shared libraries.
#   KESTOVAR_GRPC_LIBS  what the generated gRPC code links
#   KESTOVAR_FMT        fmt, header-only where it has no static archive
#   KESTOVAR_CARES      c-ares, the client's resolver

if(NOT KESTOVAR_STATIC_DEPS)
  set(KESTOVAR_GRPC_LIBS protobuf::libprotobuf gRPC::grpc++)
  set(KESTOVAR_FMT fmt::fmt)
  set(KESTOVAR_CARES PkgConfig::CARES)
  return()
endif()

# Debian's gRPC package describes only its shared libraries; its archives sit beside them.
# Protobuf is its lite runtime, all that the generated messages use (see src/plugin/proto).
set(grpc_archives)
foreach(name grpc++ grpc gpr upb address_sorting re2 cares protobuf-lite ssl crypto z)
  find_library(KESTOVAR_${name}_ARCHIVE NAMES lib${name}.a REQUIRED)
  list(APPEND grpc_archives ${KESTOVAR_${name}_ARCHIVE})
endforeach()
get_filename_component(archive_dir ${KESTOVAR_grpc_ARCHIVE} DIRECTORY)
file(GLOB absl_archives ${archive_dir}/libabsl_*.a)

add_library(kestovar_grpc_static INTERFACE)
target_link_libraries(kestovar_grpc_static INTERFACE
  "$<LINK_GROUP:RESCAN,${grpc_archives};${absl_archives}>" Threads::Threads ${CMAKE_DL_LIBS} m rt)
# gRPC's internal threads sized to the work rather than to the machine (see grpc_cores.cpp); the
# objects are named through the interface so that every executable linking gRPC gets them.
add_library(kestovar_grpc_cores OBJECT ${PROJECT_SOURCE_DIR}/src/plugin/release/grpc_cores.cpp)
target_compile_options(kestovar_grpc_cores PRIVATE ${KESTOVAR_WARNINGS})
target_link_libraries(kestovar_grpc_static INTERFACE $<TARGET_OBJECTS:kestovar_grpc_cores>)
# Naming the objects does not order their build before the link with every generator (Makefiles
# do not); the dependency does, for each target that links the interface.
add_dependencies(kestovar_grpc_static kestovar_grpc_cores)
target_link_options(kestovar_grpc_static INTERFACE -Wl,--wrap=gpr_cpu_num_cores
                    -Wl,--wrap=gpr_cpu_current_cpu)
set(KESTOVAR_GRPC_LIBS kestovar_grpc_static)
set(KESTOVAR_FMT fmt::fmt-header-only)
set(KESTOVAR_CARES ${KESTOVAR_cares_ARCHIVE})

add_link_options(-static-libstdc++ -static-libgcc)

# Our own code optimised for size, each function and object in its own section so that the
# linker drops what nothing calls: less to map and page in at start, at no measurable CPU cost.
add_compile_options(-Os -ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)

# Executables without position independence: nothing to relocate at start.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
