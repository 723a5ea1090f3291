# dorv_bindings(<target> DECL_DIR <dir> FAMILY <name> [USES <dir>...])
#
# Generates the Lua bindings declared by <dir>/*.bind (tools/bindgen/bindgen.py)
# into the build tree and compiles them into <target>: lua_<name>_<Class>_auto.cpp
# per class and lua_<name>_auto.h declaring lua_register_<name>_<Class>. USES
# names folders of other families' declarations whose classes appear in these.
# The family's register_all_<name> stays hand-written: it fixes the class order.
function(dorv_bindings target)
  cmake_parse_arguments(PARSE_ARGV 1 _bg "" "DECL_DIR;FAMILY" "USES")
  set(_bindgen ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/bindgen/bindgen.py)
  if(NOT _bg_DECL_DIR OR NOT _bg_FAMILY)
    message(FATAL_ERROR "dorv_bindings(${target}) needs DECL_DIR and FAMILY")
  endif()
  file(GLOB _decls CONFIGURE_DEPENDS ${_bg_DECL_DIR}/*.bind)
  if(NOT _decls)
    message(FATAL_ERROR "dorv_bindings(${target}): no *.bind files in ${_bg_DECL_DIR}")
  endif()
  set(_uses)
  foreach(_dir IN LISTS _bg_USES)
    file(GLOB _found CONFIGURE_DEPENDS ${_dir}/*.bind)
    list(APPEND _uses ${_found})
  endforeach()

  set(_out ${CMAKE_CURRENT_BINARY_DIR}/bindgen/${_bg_FAMILY})
  set(_outputs ${_out}/lua_${_bg_FAMILY}_auto.h)
  foreach(_decl IN LISTS _decls)
    # bindgen.py insists that a file is named after its class.
    get_filename_component(_class ${_decl} NAME_WE)
    list(APPEND _outputs ${_out}/lua_${_bg_FAMILY}_${_class}_auto.cpp)
  endforeach()

  set(_uses_args)
  if(_uses)
    set(_uses_args --uses ${_uses})
  endif()
  add_custom_command(
    OUTPUT ${_outputs}
    COMMAND ${Python3_EXECUTABLE} ${_bindgen} --family ${_bg_FAMILY} --out ${_out} ${_uses_args} -- ${_decls}
    DEPENDS ${_decls} ${_uses} ${_bindgen}
    COMMENT "Generating the ${_bg_FAMILY} Lua bindings"
    VERBATIM)
  target_sources(${target} PRIVATE ${_outputs})
  target_include_directories(${target} PRIVATE ${_out})
endfunction()
