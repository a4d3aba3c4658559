# bash completion for vesk-finder-cli
# Completes commands, each command's options and the words its options take, the backup
# file of restore, the folder that backup and restore take with --all, --name or --in, the
# plan file of plan and apply, and the file of --credentials. Devices are not completed:
# naming them would take a search on the network for every Tab.

_vesk_finder_cli_options()
{
    local common_device="--user --pace-us --help"
    local common_write="--user --pace-us --wait --help"
    # Picking many devices at once, and what a write to many takes.
    local fleet="--all --name --in"
    local fleet_write="$fleet --yes --json"
    case $1 in
        list) echo "--json --csv --help" ;;
        show) echo "--json $fleet $common_device" ;;
        backup) echo "$fleet --json $common_device" ;;
        help) echo "--help" ;;
        set) echo "--dhcp --static --ip --mask --gateway --name $common_write" ;;
        serial) echo "--baud --flow --mode $fleet_write $common_write" ;;
        factory-reset) echo "--yes $common_write" ;;
        assign) echo "--from --mask --gateway $fleet_write $common_write" ;;
        restart | restore) echo "$fleet_write $common_write" ;;
        export) echo "--json $fleet $common_device" ;;
        plan) echo "--credentials --json $common_device" ;;
        apply) echo "--yes --credentials --json $common_write" ;;
        credentials) echo "$common_write" ;;
    esac
}

# Reads the command's words before the one being completed: sets fleet when --all, --name
# or --in picks the devices, and arguments to the number of arguments (option values aside).
_vesk_finder_cli_scan()
{
    fleet=0
    arguments=0
    local i
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
            --all | --name | --in) fleet=1 ;;
        esac
        case ${words[i]} in
            -*) continue ;;
        esac
        case ${words[i - 1]} in
            --user | --pace-us | --wait | --name | --in) continue ;;
        esac
        arguments=$((arguments + 1))
    done
}

# The words of the list that start with the word being completed.
_vesk_finder_cli_reply()
{
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

_vesk_finder_cli()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        COMPREPLY=()
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="list show set serial restart factory-reset credentials assign backup restore export plan apply help"
    if ((cword == 1)); then
        _vesk_finder_cli_reply "$commands --help --version"
        return
    fi

    local command=${words[1]}
    case $prev in
        --baud)
            _vesk_finder_cli_reply "9600 115200"
            return
            ;;
        --flow)
            _vesk_finder_cli_reply "none hardware rs485"
            return
            ;;
        --mode)
            _vesk_finder_cli_reply "udp tcp-client udp-server tcp-server httpd-client"
            return
            ;;
        --credentials)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        --user | --pace-us | --wait | --ip | --mask | --gateway | --name | --from | --in)
            # A value of the user's own.
            return
            ;;
    esac

    if [[ $command == help ]]; then
        ((cword == 2)) && _vesk_finder_cli_reply "$commands"
        return
    fi
    if [[ $cur == -* ]]; then
        _vesk_finder_cli_reply "$(_vesk_finder_cli_options "$command")"
        return
    fi
    # The one argument of plan and apply is the plan file.
    if [[ $command == plan || $command == apply ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -X '!*.csv' -- "$cur"
            compgen -f -X '!*.json' -- "$cur"
            compgen -d -- "$cur")
        return
    fi
    local fleet arguments
    _vesk_finder_cli_scan
    # With --all, --name or --in, backup and restore take a folder: the one to write the
    # backups into, or the one to read them from.
    if [[ $command == backup || $command == restore ]] && ((fleet)); then
        if ((arguments == 0)); then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        fi
        return
    fi
    # The second argument of restore is the backup file.
    if [[ $command == restore ]] && ((arguments == 1)); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -X '!*.json' -- "$cur"; compgen -d -- "$cur")
    fi
}

complete -F _vesk_finder_cli vesk-finder-cli
