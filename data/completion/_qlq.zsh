#compdef qlq
# zsh completion for qlq (kept in step with qlq.bash).

_qlq() {
  local -a commands
  commands=(
    'decrypt:decipher a bank answer given as hex digits'
    'encrypt:encipher text like a bank answer'
    'import:add the questions of a question file to the bank'
    'new-bank:create an empty question bank'
    'search:list the questions matching the words, with answers'
    'spell:print the pinyin spell code of a text'
    'sql:run SQL on a bank'
  )
  if (( CURRENT == 2 )); then
    _describe -t commands 'qlq command' commands
    return
  fi
  case $words[2] in
    search)
      _arguments '--bank[question bank]:bank file:_files' '--mode[search mode]:mode:(0 1 2)' '*:keyword:' ;;
    import)
      _arguments '--bank[question bank]:bank file:_files' '--encoding[file encoding]:encoding:(gbk utf-8 utf-16)' '1:question file:_files' ;;
    new-bank)
      _arguments '1:new bank file:_files' ;;
    spell)
      _arguments '--full[whole syllables]' '--mark-missing[mark characters without pinyin]' '--keep-all[keep every byte]' '--max[cut to N bytes]:bytes:' '--hex[hexadecimal GBK in and out]' '1:text:' ;;
    sql)
      _arguments '--bank[question bank]:bank file:_files' '--db[question bank]:bank file:_files' '1:SQL:' ;;
    encrypt|decrypt)
      _arguments '--key[cipher key]:key:' '1:text:' ;;
  esac
}

_qlq "$@"
