# Checks the includes between the modules of src/ against their layer order:
#   cmake -DSOURCE_DIR=<the src folder> -P include_layers.cmake
# Fails naming every include of a module that is not below the including one. The build's include
# roots stop most such includes already; this also finds those in headers that no source of their
# own module happens to include.

cmake_minimum_required(VERSION 3.22)

# Each module and the modules it may include besides itself.
set(modules base schema/host schema/framework ksvrsdk plugin kestovar main.cpp)
set(below_base "")
set(below_schema/host base)
set(below_schema/framework base schema/host)
set(below_ksvrsdk base)
set(below_plugin base schema/host)
set(below_kestovar base schema/host schema/framework ksvrsdk)
set(below_main.cpp base schema/host schema/framework ksvrsdk plugin kestovar)

# The module that `path` (relative to src/) belongs to, or "" when none: the longest module name
# that is the path or a folder above it.
function(module_of path out)
  set(found "")
  foreach(m ${modules})
    string(LENGTH "${m}" len)
    string(LENGTH "${found}" found_len)
    if((path STREQUAL m OR path MATCHES "^${m}/") AND len GREATER found_len)
      set(found ${m})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR must name the src folder")
endif()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT files)
set(faults "")
set(checked 0)
foreach(file ${files})
  module_of(${file} from)
  if(from STREQUAL "")
    list(APPEND faults "${file}: belongs to no module")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" target "${line}")
    math(EXPR checked "${checked} + 1")
    if(target MATCHES "^[a-z0-9_]+\\.(pb|grpc\\.pb)\\.h$")
      set(to plugin)  # generated from plugin/proto
    else()
      module_of(${target} to)
    endif()
    if(to STREQUAL "")
      list(APPEND faults "${file}: includes \"${target}\", which is in no module")
    elseif(NOT to STREQUAL from AND NOT to IN_LIST below_${from})
      list(APPEND faults "${file}: includes \"${target}\" of ${to}, which is not below ${from}")
    endif()
  endforeach()
endforeach()

list(LENGTH faults fault_count)
if(fault_count GREATER 0)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${fault_count} includes run against the layer order:\n  ${text}")
endif()
message(STATUS "${checked} includes follow the layer order")
