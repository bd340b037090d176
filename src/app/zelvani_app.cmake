# Extras of the zelvani_app library (included from src/CMakeLists.txt after the library is made).
if(NOT TARGET zelvani_app)
  return()
endif()

# The schema stamp is the project's version.
target_compile_definitions(zelvani_app PRIVATE
  ZELVANI_VERSAO_MAIOR=${PROJECT_VERSION_MAJOR}
  ZELVANI_VERSAO_MENOR=${PROJECT_VERSION_MINOR}
  ZELVANI_VERSAO_REVISAO=${PROJECT_VERSION_PATCH})

# The PL/pgSQL of app/sql/*.sql becomes a generated header of raw string literals
# (app/sql_embutido.h: one `sql_<file>` constant per file).
file(GLOB _zelvani_sql CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/sql/*.sql)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zelvani_sql})
set(_zelvani_sql_h "// Generated from src/app/sql/*.sql by src/app/zelvani_app.cmake: do not edit.\n#pragma once\n\n")
foreach(_f IN LISTS _zelvani_sql)
  get_filename_component(_n ${_f} NAME_WE)
  file(READ ${_f} _txt)
  string(APPEND _zelvani_sql_h "inline constexpr char sql_${_n}[] = R\"zsql(${_txt})zsql\";\n")
endforeach()
set(_zelvani_sql_dir ${CMAKE_CURRENT_BINARY_DIR}/app_gerado)
file(WRITE ${_zelvani_sql_dir}/app/sql_embutido.h.novo "${_zelvani_sql_h}")
configure_file(${_zelvani_sql_dir}/app/sql_embutido.h.novo ${_zelvani_sql_dir}/app/sql_embutido.h COPYONLY)
target_include_directories(zelvani_app PRIVATE ${_zelvani_sql_dir})
