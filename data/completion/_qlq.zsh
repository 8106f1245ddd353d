#compdef qlq
# zsh completion for qlq (kept in step with qlq.bash).

_qlq() {
  local -a commands
  commands=(
    'decrypt:decipher a bank answer given as hex digits'
    'encrypt:encipher text like a bank answer'
    'import:add the questions of a question file to the bank'
    'new-bank:create an empty question bank'
    'ocr:read the question off screenshots of the quiz panel and list the best matches'
    'release-key:make a new release signing key'
    'release-sign:sign a release information file'
    'search:list the questions matching the words, with answers'
    'spell:print the pinyin spell code of a text'
    'sql:run SQL on a bank'
  )
  if (( CURRENT == 2 )); then
    _describe -t commands 'qlq command' commands
    _arguments '(- *)'{-h,--help}'[show the help]' '(- *)'{-V,--version}'[print the version]'
    return
  fi
  case $words[2] in
    search)
      _arguments '--bank[question bank]:bank file:_files' '--mode[search mode]:mode:(0 1 2)' '--json[one JSON object a line per hit]' '--no-cache[search through the database engine alone]' '*:keyword:' ;;
    import)
      _arguments '--bank[question bank]:bank file:_files' '--encoding[file encoding]:encoding:(gbk utf-8 utf-16)' '1:question file:_files' ;;
    new-bank)
      _arguments '1:new bank file:_files' ;;
    ocr)
      _arguments '--bank[question bank]:bank file:_files' '--json[one JSON object a line per hit, with the option showing the answer]' '*:picture:_files' ;;
    release-key)
      _arguments '1:action:(new)' '2:secret key file:_files' ;;
    release-sign)
      _arguments '1:secret key file:_files' '2:information file:_files' ;;
    spell)
      _arguments '--full[whole syllables]' '--mark-missing[mark characters without pinyin]' '--keep-all[keep every byte]' '--max[cut to N bytes]:bytes:' '--hex[hexadecimal GBK in and out]' '1:text:' ;;
    sql)
      _arguments '--bank[question bank]:bank file:_files' '--db[question bank]:bank file:_files' '1:SQL:' ;;
    encrypt|decrypt)
      _arguments '--key[cipher key]:key:' '1:text:' ;;
  esac
}

_qlq "$@"
