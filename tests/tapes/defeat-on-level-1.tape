skarmo tape 1
game 0.1.3
seed 1
draws 0
mode graphical
date 2026-12-21
source seed
commands
9369923273
result defeat
score 2
level 1
turns 10
digest 10 faa92fa9
