# Installation and release files of the provider.
#
# `cmake --install BUILD --prefix MIRROR` lays the provider out as a filesystem mirror that
# `terraform init` reads: MIRROR/HOST/kestovar/kestovar/VERSION/OS_ARCH/
# terraform-provider-kestovar_vVERSION, for each host in KESTOVAR_MIRROR_HOSTS (the hosts that
# the source address "kestovar/kestovar" means to Terraform and to OpenTofu).
set(KESTOVAR_MIRROR_HOSTS "registry.terraform.io;registry.opentofu.org"
    CACHE STRING "Provider hosts that `cmake --install` lays out below the prefix")

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(kestovar_arch amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(kestovar_arch arm64)
else()
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" kestovar_arch)
endif()
string(TOLOWER "${CMAKE_SYSTEM_NAME}_${kestovar_arch}" KESTOVAR_OS_ARCH)

foreach(host ${KESTOVAR_MIRROR_HOSTS})
  install(PROGRAMS $<TARGET_FILE:terraform-provider-kestovar>
          DESTINATION ${host}/kestovar/kestovar/${PROJECT_VERSION}/${KESTOVAR_OS_ARCH}
          RENAME terraform-provider-kestovar_v${PROJECT_VERSION})
endforeach()

# `cmake --build BUILD --target release` writes the registry's release files, and the
# emulator's beside them, to KESTOVAR_RELEASE_DIR; release builds of several platforms into the
# same folder make one release (the sums and their signature cover every zip there).
set(KESTOVAR_RELEASE_DIR "${PROJECT_BINARY_DIR}/release"
    CACHE PATH "Folder of the release files that the release target writes")
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -DPROVIDER=$<TARGET_FILE:terraform-provider-kestovar>
          -DVERSION=${PROJECT_VERSION} -DOS_ARCH=${KESTOVAR_OS_ARCH}
          -DMANIFEST=${PROJECT_SOURCE_DIR}/terraform-registry-manifest.json
          -DEMULATOR=$<TARGET_FILE:kestovar-emulator>
          -DSTRIP=${CMAKE_STRIP} -DOUT=${KESTOVAR_RELEASE_DIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/release.cmake
  DEPENDS terraform-provider-kestovar kestovar-emulator
  COMMENT "Writing the release files")
