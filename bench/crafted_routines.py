#!/usr/bin/env python3
# Writes crafted routine files that try to make the preview hold as much memory as a file under
# 256 KiB can: long names copied, strings held by calls and bindings, warnings and waiting answers,
# and drawings whose DXF and SVG texts are large.
#   bench/crafted_routines.py DIRECTORY
import itertools
import os
import string
import sys

LONG = '"' + 'a' * 4096 + '"'


def repeated(text, times):
    return text * times


def many_long_parameters():
    # A defun of 61 parameter names of 4090 bytes, run about 3000 times.
    names = ''.join(' ' + 'p' * 4087 + str(100 + i) for i in range(61))
    return ('(defun g () (defun h (%s) nil))\n' % names +
            '(defun r (n) (if (= n 12) (g) (progn (r (+ n 1)) (r (+ n 1)))))\n'
            '(defun c:door () (r 0))\n')


def strings_held_by_one_call():
    # 18000 fresh copies of a 4 KiB string, all waiting as the arguments of one call.
    return '(setq s %s)\n(defun c:door () (= 1%s))\n' % (LONG, repeated(' (substr s 1)', 18000))


def strings_held_by_bindings():
    # 300 fresh 4 KiB copies bound at each of 90 levels of recursion.
    parameters = ''.join(' a%d' % i for i in range(300))
    arguments = repeated(' (substr s 1)', 300)
    return ('(setq s %s)\n(defun f (n%s) (if (= n 90) nil (f (+ n 1)%s)))\n'
            '(defun c:door () (f 0%s))\n' % (LONG, parameters, arguments, arguments))


def warnings_of_long_names():
    # A LAYER that waits for ever: each call reads every waiting answer again, and each unset
    # symbol of 4090 bytes given to it may be warned about again.
    name = 'u' * 4090
    return ('(defun w () (command "m" %s "m" %s))\n' % (name, name) +
            '(defun r (n) (if (= n 10) (w) (progn (r (+ n 1)) (r (+ n 1)))))\n'
            '(defun c:door () (command "layer") (r 0))\n')


def strings_kept_by_symbols():
    # 14500 symbols, each set to a fresh 4 KiB copy that it keeps when the command has ended:
    # just under the budget for one run, four times over for a sheet.
    names = [''.join(t) for t in itertools.product(string.ascii_lowercase, repeat=3)]
    names = [n for n in names if n != 'nil'][:14500]
    return ('(setq s %s)\n(defun f () (substr s 1))\n(defun c:door () (setq%s)\n'
            ' (command "line" (getvar "lastpoint") (polar (getvar "lastpoint") 0 100) ""))\n'
            % (LONG, ''.join(' %s (f)' % n for n in names)))


def many_points():
    # One polyline of 18000 points.
    return ('(defun c:door () (setq p (getvar "lastpoint")) (setq q (polar p 0 1))\n'
            '(command "pline"%s ""))\n' % repeated(' p q', 9000))


def points_on_a_long_layer():
    # 95000 vertices of far coordinates on a layer of 255 characters, which the DXF repeats on
    # every vertex: 33 MB of DXF for one run, four times that for a sheet.
    layer = 'L' * 255
    pline = '(command "pline"' + ' p q' * 9500 + ' "")\n'
    return ('(defun c:door ()\n (command "layer" "m" "%s" "")\n'
            ' (setq p (polar (getvar "lastpoint") 1 123456789012.123456)) (setq q (polar p 2 1.5))\n'
            % layer + pline * 5 + ')\n')


ROUTINES = {
    'long_parameters': many_long_parameters,
    'strings_in_a_call': strings_held_by_one_call,
    'strings_in_bindings': strings_held_by_bindings,
    'warnings_long_names': warnings_of_long_names,
    'strings_kept': strings_kept_by_symbols,
    'many_points': many_points,
    'layer_points': points_on_a_long_layer,
}

if __name__ == '__main__':
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    for name, make in ROUTINES.items():
        text = make()
        if len(text) > 256 << 10:
            raise SystemExit('%s: %d bytes, over the 256 KiB a routine may have' % (name, len(text)))
        with open(os.path.join(directory, name.upper() + '.LSP'), 'w') as out:
            out.write(text)
