" Kestrin from vim: explains the SQL statement in the lines of a visual
" selection (or a range), through `kestrin -`, with the skip symbols and
" comment markers that suit the file's type. The report opens in kestrin's
" pager; the password comes from KESTRIN_PASSWORD, or kestrin asks for it.
"
"   :'<,'>Kestrin        after V...: the selected lines
"   <Leader>k            in visual mode, the same
"
" Put this file in ~/.vim/plugin/ (or source it from your vimrc). Set
" g:kestrin_program to kestrin's path when it is not on the PATH, and
" g:kestrin_options to options of your own (--alias=..., --user=...).

let g:kestrin_program = get(g:, 'kestrin_program', 'kestrin')
let g:kestrin_options = get(g:, 'kestrin_options', '')

" The skip symbols and comment markers for the SQL in this file's strings.
function! s:KestrinLanguage() abort
  if index(['java', 'cs', 'javascript', 'typescript', 'kotlin', 'scala'], &filetype) >= 0
    return "--skip-symbols='\"\\;+' --comments='//,--'"
  elseif index(['python', 'sh', 'bash', 'zsh', 'perl', 'ruby'], &filetype) >= 0
    return "--skip-symbols='\"\\;' --comments='#,--'"
  endif
  " C, C++, plain SQL and the rest: the defaults.
  return "--skip-symbols='\"\\;' --comments='//,--'"
endfunction

command! -range Kestrin
      \ execute '<line1>,<line2>w !' . g:kestrin_program . ' ' . s:KestrinLanguage()
      \ . ' ' . g:kestrin_options . ' -'

xnoremap <Leader>k :Kestrin<CR>
