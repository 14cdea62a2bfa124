# Writes the release files of the provider, named as the registry expects, into OUT:
#   terraform-provider-kestovar_VERSION_OS_ARCH.zip (holding the stripped
#     terraform-provider-kestovar_vVERSION)
#   terraform-provider-kestovar_VERSION_manifest.json
#   terraform-provider-kestovar_VERSION_SHA256SUMS, over the manifest and every platform's zip
#     in OUT, so that release builds of several platforms into one OUT make one release
#   terraform-provider-kestovar_VERSION_SHA256SUMS.sig, a detached GPG signature of the sums,
#     when GPG_FINGERPRINT names the signing key (in the environment); without it the release
#     is unsigned, which the registry does not accept, and a note says so
# With EMULATOR, also the emulator's release files beside them, summed and signed on their own
# so that the registry's sums list only what the registry takes:
#   kestovar-emulator_VERSION_OS_ARCH.zip (holding the stripped kestovar-emulator)
#   kestovar-emulator_VERSION_SHA256SUMS, over every platform's emulator zip in OUT
#   kestovar-emulator_VERSION_SHA256SUMS.sig, with GPG_FINGERPRINT
# Run as: cmake -DPROVIDER=... -DVERSION=... -DOS_ARCH=... -DMANIFEST=... -DOUT=...
#               [-DEMULATOR=...] [-DSTRIP=strip] -P release.cmake
foreach(var PROVIDER VERSION OS_ARCH MANIFEST OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "release.cmake: ${var} is not set")
  endif()
endforeach()

# Writes OUT/ZIP holding EXECUTABLE, stripped, as ENTRY.
function(zip_executable executable entry zip)
  set(stage ${OUT}/stage-${OS_ARCH})
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage})
  file(COPY ${executable} DESTINATION ${stage})
  get_filename_component(built_name ${executable} NAME)
  if(NOT built_name STREQUAL entry)
    file(RENAME ${stage}/${built_name} ${stage}/${entry})
  endif()
  if(DEFINED STRIP AND NOT STRIP STREQUAL "")
    execute_process(COMMAND ${STRIP} --strip-all ${stage}/${entry} RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "release.cmake: ${STRIP} could not strip ${entry}")
    endif()
  endif()
  file(REMOVE ${OUT}/${zip})
  # The same bytes for the same executable: the zip entry gets a fixed time.
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${zip} --format=zip
                          "--mtime=2000-01-01 00:00:00 UTC" ${entry}
                  WORKING_DIRECTORY ${stage} RESULT_VARIABLE zipped)
  if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "release.cmake: could not write ${zip}")
  endif()
  file(REMOVE_RECURSE ${stage})
endfunction()

# Writes OUT/SUMS over the files named, in the form `sha256sum -c` reads, and signs it when
# GPG_FINGERPRINT is set.
function(write_sums sums)
  set(lines "")
  foreach(file ${ARGN})
    file(SHA256 ${OUT}/${file} hash)
    string(APPEND lines "${hash}  ${file}\n")
  endforeach()
  file(WRITE ${OUT}/${sums} "${lines}")
  file(REMOVE ${OUT}/${sums}.sig)
  if("$ENV{GPG_FINGERPRINT}" STREQUAL "")
    return()
  endif()
  find_program(GPG NAMES gpg gpg2 REQUIRED)
  execute_process(COMMAND ${GPG} --batch --yes --local-user $ENV{GPG_FINGERPRINT}
                          --detach-sign --output ${OUT}/${sums}.sig ${OUT}/${sums}
                  RESULT_VARIABLE signed ERROR_VARIABLE gpg_error)
  if(NOT signed EQUAL 0)
    message(FATAL_ERROR "release.cmake: gpg could not sign ${sums} with key "
                        "$ENV{GPG_FINGERPRINT}: ${gpg_error}")
  endif()
  message(STATUS "Signed ${sums} with key $ENV{GPG_FINGERPRINT}")
endfunction()

# The zips of every platform in OUT whose names start with PREFIX, sorted.
function(platform_zips prefix out_var)
  file(GLOB zips RELATIVE ${OUT} ${OUT}/${prefix}_${VERSION}_*.zip)
  list(SORT zips)
  set(${out_var} ${zips} PARENT_SCOPE)
endfunction()

set(name terraform-provider-kestovar)
set(manifest ${name}_${VERSION}_manifest.json)
set(sums ${name}_${VERSION}_SHA256SUMS)
file(MAKE_DIRECTORY ${OUT})
zip_executable(${PROVIDER} ${name}_v${VERSION} ${name}_${VERSION}_${OS_ARCH}.zip)
configure_file(${MANIFEST} ${OUT}/${manifest} COPYONLY)
platform_zips(${name} zips)
write_sums(${sums} ${manifest} ${zips})
if("$ENV{GPG_FINGERPRINT}" STREQUAL "")
  message(WARNING "The release is UNSIGNED: GPG_FINGERPRINT is not set, so there is no ${sums}.sig. "
                  "The registry accepts only signed releases; see the README's \"Publishing a "
                  "release\".")
endif()
message(STATUS "Release files of ${name} ${VERSION} (${zips}) in ${OUT}")

if(DEFINED EMULATOR AND NOT EMULATOR STREQUAL "")
  set(emulator kestovar-emulator)
  zip_executable(${EMULATOR} ${emulator} ${emulator}_${VERSION}_${OS_ARCH}.zip)
  platform_zips(${emulator} emulator_zips)
  write_sums(${emulator}_${VERSION}_SHA256SUMS ${emulator_zips})
  message(STATUS "Release files of ${emulator} ${VERSION} (${emulator_zips}) in ${OUT}")
endif()
