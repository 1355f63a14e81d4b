# Each layer's library offers only its own folder to the code that links it, so a file can include
# the headers of its own layer and of the layers below it, and nothing else: a core file that
# includes a window header does not compile. The folder is reached through a link in the build
# tree, so that includes keep their "core/session/Session.h" form.
function(tarvo_layer_includes target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
