# Deliverables keep the system's own file names (Dossara.dll, Deploy.exe, ...): the programs name each other by them.
function(dossara_set_file_name target file_name)
    get_filename_component(base ${file_name} NAME_WLE)
    get_filename_component(ext ${file_name} LAST_EXT)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${base} PREFIX "" SUFFIX "${ext}")
endfunction()
