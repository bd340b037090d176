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

# The structure's identity (app/resumo_estrutura.h, ADataBase::ResumoEstrutura): a digest of
# every file that defines what the schema pass makes in a company, stored beside the version
# stamp (docs/desenvolvimento.md, "Versions"). Made again by the build whenever one of them
# changes; a new .sql file joins at the next configure (the glob above).
#   app/sql/*.sql                     the server's functions, triggers and guards
#   util/esquema.{h,cpp}              the catalogue: tables, columns, indexes, checks, keys
#   util/esquema_verbos.{h,cpp}       each table's verbs, from which the grants follow
#   app/adatabase_estrutura.cpp       the pass itself: extensions, domains, mends, what it drops
#   app/adatabase_dono.cpp            the owner role and the grants
#   app/adatabase_logins.cpp          the logins' schema
#   app/adatabase_interno.cpp         what the server SQL's marks (@esquema@, @chave_...@) become
#   app/codigo_anterior.cpp           what earlier releases made that the pass drops
file(GLOB _zelvani_sql_rel RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app/sql/*.sql)
list(SORT _zelvani_sql_rel)
set(_zelvani_estrutura ${_zelvani_sql_rel}
  util/esquema.h util/esquema.cpp util/esquema_verbos.h util/esquema_verbos.cpp
  app/adatabase_estrutura.cpp app/adatabase_dono.cpp app/adatabase_logins.cpp app/adatabase_interno.cpp
  app/codigo_anterior.cpp)
list(TRANSFORM _zelvani_estrutura PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _zelvani_estrutura_abs)
string(JOIN "|" _zelvani_estrutura_arg ${_zelvani_estrutura})
set(_zelvani_resumo_h ${_zelvani_sql_dir}/app/resumo_estrutura.h)
add_custom_command(OUTPUT ${_zelvani_resumo_h}
  COMMAND ${CMAKE_COMMAND} -DRAIZ=${CMAKE_CURRENT_SOURCE_DIR} -DENTRADAS=${_zelvani_estrutura_arg}
          -DSAIDA=${_zelvani_resumo_h} -P ${CMAKE_CURRENT_SOURCE_DIR}/app/resumo_estrutura.cmake
  DEPENDS ${_zelvani_estrutura_abs} ${CMAKE_CURRENT_SOURCE_DIR}/app/resumo_estrutura.cmake
  COMMENT "Digest of the company structure" VERBATIM)
set_source_files_properties(${_zelvani_resumo_h} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)
target_sources(zelvani_app PRIVATE ${_zelvani_resumo_h})
