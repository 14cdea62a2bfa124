# Writes the release files of the provider, named as the registry expects, into OUT:
#   terraform-provider-kestovar_VERSION_OS_ARCH.zip (holding the stripped
#     terraform-provider-kestovar_vVERSION)
#   terraform-provider-kestovar_VERSION_manifest.json
#   terraform-provider-kestovar_VERSION_SHA256SUMS, over the manifest and every platform's zip
#     in OUT, so that release builds of several platforms into one OUT make one release
#   terraform-provider-kestovar_VERSION_SHA256SUMS.sig, a detached GPG signature of the sums,
#     when GPG_FINGERPRINT names the signing key (in the environment); without it the release
#     is unsigned, which the registry does not accept, and a note says so
# Run as: cmake -DPROVIDER=... -DVERSION=... -DOS_ARCH=... -DMANIFEST=... -DOUT=...
#               [-DSTRIP=strip] -P release.cmake
foreach(var PROVIDER VERSION OS_ARCH MANIFEST OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "release.cmake: ${var} is not set")
  endif()
endforeach()

set(name terraform-provider-kestovar)
set(stage ${OUT}/stage-${OS_ARCH})
set(binary ${name}_v${VERSION})
set(zip ${name}_${VERSION}_${OS_ARCH}.zip)
set(manifest ${name}_${VERSION}_manifest.json)
set(sums ${name}_${VERSION}_SHA256SUMS)

file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY ${PROVIDER} DESTINATION ${stage})
get_filename_component(built_name ${PROVIDER} NAME)
file(RENAME ${stage}/${built_name} ${stage}/${binary})
if(DEFINED STRIP AND NOT STRIP STREQUAL "")
  execute_process(COMMAND ${STRIP} --strip-all ${stage}/${binary} RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "release.cmake: ${STRIP} could not strip ${binary}")
  endif()
endif()

file(REMOVE ${OUT}/${zip})
# The same bytes for the same binary: the zip entry gets a fixed time.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${zip} --format=zip
                        "--mtime=2000-01-01 00:00:00 UTC" ${binary}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "release.cmake: could not write ${zip}")
endif()
file(REMOVE_RECURSE ${stage})
configure_file(${MANIFEST} ${OUT}/${manifest} COPYONLY)

file(GLOB zips RELATIVE ${OUT} ${OUT}/${name}_${VERSION}_*.zip)
list(SORT zips)
set(lines "")
foreach(file ${manifest} ${zips})
  file(SHA256 ${OUT}/${file} hash)
  string(APPEND lines "${hash}  ${file}\n")
endforeach()
file(WRITE ${OUT}/${sums} "${lines}")

file(REMOVE ${OUT}/${sums}.sig)
if(NOT "$ENV{GPG_FINGERPRINT}" STREQUAL "")
  find_program(GPG NAMES gpg gpg2 REQUIRED)
  execute_process(COMMAND ${GPG} --batch --yes --local-user $ENV{GPG_FINGERPRINT}
                          --detach-sign --output ${OUT}/${sums}.sig ${OUT}/${sums}
                  RESULT_VARIABLE signed ERROR_VARIABLE gpg_error)
  if(NOT signed EQUAL 0)
    message(FATAL_ERROR "release.cmake: gpg could not sign ${sums} with key "
                        "$ENV{GPG_FINGERPRINT}: ${gpg_error}")
  endif()
  message(STATUS "Signed ${sums} with key $ENV{GPG_FINGERPRINT}")
else()
  message(WARNING "The release is UNSIGNED: GPG_FINGERPRINT is not set, so there is no ${sums}.sig. "
                  "The registry accepts only signed releases; see the README's \"Publishing a "
                  "release\".")
endif()
message(STATUS "Release files of ${name} ${VERSION} (${zips}) in ${OUT}")
