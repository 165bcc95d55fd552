# iniview_layer(TARGET NAME): the headers of TARGET, which lives in the current source folder,
# are included as "NAME/...", by TARGET itself and by whatever links it; NAME may be a folder
# inside a layer ("widgets/outline"). The include path gets a folder holding only a link named
# NAME to this one, so a header of a layer that TARGET does not link cannot be included: a
# wrong-way include does not compile.
function(iniview_layer target name)
    string(REPLACE "/" "." folder ${name})
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    get_filename_component(parent ${root}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
