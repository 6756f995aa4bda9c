# Source me: private environment for every Ardour process of this prototype.
S=/work/scratch-ardour
export HOME=$S/home
export XDG_CONFIG_HOME=$S/home/config
export XDG_CACHE_HOME=$S/home/cache
export XDG_DATA_HOME=$S/home/data
export LV2_PATH=$S/plugins
export LADSPA_PATH=$S/empty
export VST3_PATH=$S/plugins
# FTZ|DAZ|SSE|SSE2|AVX|FMA, without AVX512F (0x80)
export ARDOUR_FPU_FLAGS=0x5f
