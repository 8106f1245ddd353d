# fish completion for qlq (kept in step with qlq.bash).
set -l qlq_commands decrypt encrypt import new-bank ocr release-key release-sign search spell sql
complete -c qlq -f
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a decrypt -d 'Decipher a bank answer given as hex digits'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a encrypt -d 'Encipher text like a bank answer'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a import -d 'Add the questions of a question file'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a new-bank -d 'Create an empty question bank'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a ocr -d 'Read the question off screenshots of the quiz panel'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a release-key -d 'Make a new release signing key'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a release-sign -d 'Sign a release information file'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -s V -l version -d 'Print the version'
complete -c qlq -s h -l help -d 'Show the help'
complete -c qlq -n "__fish_seen_subcommand_from release-key; and not __fish_seen_subcommand_from new" -a new -d 'Make a new key'
complete -c qlq -n "__fish_seen_subcommand_from release-key release-sign" -F
complete -c qlq -n "__fish_seen_subcommand_from ocr" -F
complete -c qlq -n "__fish_seen_subcommand_from search" -l json -d 'One JSON object a line per hit'
complete -c qlq -n "__fish_seen_subcommand_from ocr" -l json -d 'One JSON object a line per hit, with the option showing the answer'
complete -c qlq -n "__fish_seen_subcommand_from search" -l no-cache -d 'Search through the database engine alone'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a search -d 'List matching questions with answers'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a spell -d 'Print the pinyin spell code of a text'
complete -c qlq -n "not __fish_seen_subcommand_from $qlq_commands" -a sql -d 'Run SQL on a bank'
complete -c qlq -n "__fish_seen_subcommand_from search import sql ocr" -l bank -r -F -d 'Question bank'
complete -c qlq -n "__fish_seen_subcommand_from sql" -l db -r -F -d 'Question bank'
complete -c qlq -n "__fish_seen_subcommand_from search" -l mode -x -a '0 1 2' -d 'Search mode'
complete -c qlq -n "__fish_seen_subcommand_from import" -l encoding -x -a 'gbk utf-8 utf-16' -d 'File encoding'
complete -c qlq -n "__fish_seen_subcommand_from import new-bank" -F
complete -c qlq -n "__fish_seen_subcommand_from spell" -l full -d 'Whole syllables'
complete -c qlq -n "__fish_seen_subcommand_from spell" -l mark-missing -d 'Mark characters without pinyin'
complete -c qlq -n "__fish_seen_subcommand_from spell" -l keep-all -d 'Keep every byte'
complete -c qlq -n "__fish_seen_subcommand_from spell" -l max -x -d 'Cut to N bytes'
complete -c qlq -n "__fish_seen_subcommand_from spell" -l hex -d 'Hexadecimal GBK in and out'
complete -c qlq -n "__fish_seen_subcommand_from encrypt decrypt" -l key -x -d 'Cipher key'
