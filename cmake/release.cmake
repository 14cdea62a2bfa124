# Writes the release files of the provider, named as the registry expects, into OUT:
#   terraform-provider-kestovar_VERSION_OS_ARCH.zip (holding terraform-provider-kestovar_vVERSION)
#   terraform-provider-kestovar_VERSION_manifest.json
#   terraform-provider-kestovar_VERSION_SHA256SUMS
# Run as: cmake -DPROVIDER=... -DVERSION=... -DOS_ARCH=... -DMANIFEST=... -DOUT=... -P release.cmake
foreach(var PROVIDER VERSION OS_ARCH MANIFEST OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "release.cmake: ${var} is not set")
  endif()
endforeach()

set(name terraform-provider-kestovar)
set(stage ${OUT}/stage)
set(binary ${name}_v${VERSION})
set(zip ${name}_${VERSION}_${OS_ARCH}.zip)
set(manifest ${name}_${VERSION}_manifest.json)

file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY ${PROVIDER} DESTINATION ${stage})
get_filename_component(built_name ${PROVIDER} NAME)
file(RENAME ${stage}/${built_name} ${stage}/${binary})

file(REMOVE ${OUT}/${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/${zip} --format=zip ${binary}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "release.cmake: could not write ${zip}")
endif()
file(REMOVE_RECURSE ${stage})
configure_file(${MANIFEST} ${OUT}/${manifest} COPYONLY)

set(sums "")
foreach(file ${manifest} ${zip})
  file(SHA256 ${OUT}/${file} hash)
  string(APPEND sums "${hash}  ${file}\n")
endforeach()
file(WRITE ${OUT}/${name}_${VERSION}_SHA256SUMS "${sums}")
message(STATUS "Release files of ${name} ${VERSION} in ${OUT}")
