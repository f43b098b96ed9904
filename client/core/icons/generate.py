#!/usr/bin/env python3
# Draws the client's icon set (SVG) into this folder; run it after changing a picture.
# One palette and one stroke for every picture so the set stays consistent.
import os
D=os.path.dirname(os.path.abspath(__file__))
os.makedirs(D, exist_ok=True)
INK='#2c3e50'; BLUE='#3b7dd8'; LBLUE='#a9c8f0'; GREEN='#2e9e5b'; LGREEN='#bfe6cc'; RED='#d64541'
ORANGE='#ee8f2d'; YELLOW='#f4c542'; PAPER='#ffffff'; GREY='#8a99a6'; LGREY='#dfe5ea'; PURPLE='#8456c2'; BROWN='#b7794a'; LBROWN='#e6b98a'
SW='stroke="%s" stroke-width="1.5" stroke-linejoin="round" stroke-linecap="round"' % INK
def svg(name, body, size=32):
    with open(os.path.join(D, name + '.svg'), 'w') as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n' % (size, size, size, size, body.strip()))

gear = lambda c: f'''<path d="M14 2 H18 L18.8 6 L22 7.6 L25.4 5.3 L28.2 8.1 L25.9 11.5 L27.2 14.6 L31 15.3 V19.3 L27.2 20 L25.9 23.1 L28.2 26.5 L25.4 29.3 L22 27 L18.8 28.3 L18 32 H14 L13.2 28.3 L10 27 L6.6 29.3 L3.8 26.5 L6.1 23.1 L4.8 20 L1 19.3 V15.3 L4.8 14.6 L6.1 11.5 L3.8 8.1 L6.6 5.3 L10 7.6 L13.2 6 Z" transform="translate(0,-1.3)" fill="{c}" {SW}/>
<circle cx="16" cy="16" r="4.5" fill="{PAPER}" {SW}/>'''
svg('connect_hot', gear(GREY))
svg('connect', gear(BLUE))
# the picture panel of the status bar: idle, reading, writing, snapshot
cyl = lambda c: f'''<path d="M2 3.5 V12.5 C2 14.2 11 14.2 11 12.5 V3.5" fill="{c}" stroke="{INK}" stroke-width="1"/><ellipse cx="6.5" cy="3.5" rx="4.5" ry="1.8" fill="{LGREY}" stroke="{INK}" stroke-width="1"/>'''
svg('db_idle', cyl(GREY), 16)
svg('db_reading', cyl(LBLUE) + f'<path d="M9 10 H15 M12.5 7.5 L15 10 L12.5 12.5" fill="none" stroke="{GREEN}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>', 16)
svg('db_writing', cyl(LBLUE) + f'<path d="M15 10 H9 M11.5 7.5 L9 10 L11.5 12.5" fill="none" stroke="{RED}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>', 16)
svg('db_snapshot', cyl(LBLUE) + f'<rect x="8" y="8" width="7.5" height="6" rx="1" fill="{PURPLE}" stroke="{INK}" stroke-width="0.8"/><circle cx="11.75" cy="11" r="1.6" fill="{PAPER}"/>', 16)
# program icon
svg('velmar', f'''<rect x="1" y="1" width="30" height="30" rx="6" fill="{BLUE}"/>
<path d="M7 8 L16 25 L25 8" fill="none" stroke="{PAPER}" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="16" cy="9" r="2.4" fill="{YELLOW}"/>''')
# sign-in window
svg('startbutton', f'''<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5a9be6"/><stop offset="1" stop-color="#2a64b4"/></linearGradient></defs>
<circle cx="40" cy="40" r="36" fill="url(#g)" stroke="#1d4a86" stroke-width="2"/>
<path d="M33 24 L51 40 L33 56" fill="none" stroke="{PAPER}" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>''', 80)
svg('startbutton_hot', f'''<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#6fd08f"/><stop offset="1" stop-color="#23884a"/></linearGradient></defs>
<circle cx="40" cy="40" r="36" fill="url(#g)" stroke="#1b6b3a" stroke-width="2"/><circle cx="40" cy="40" r="30" fill="none" stroke="{PAPER}" stroke-opacity="0.35" stroke-width="2"/>
<path d="M33 24 L51 40 L33 56" fill="none" stroke="{PAPER}" stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>''', 80)
# holidays: 0 New Year, 1 winter holidays, 2 8 March, 3 23 February and 9 May, 4 1 April
svg('holiday0', f'''<path d="M32 4 L46 24 H39 L51 40 H42 L55 56 H9 L22 40 H13 L25 24 H18 Z" fill="{GREEN}" {SW}/>
<rect x="28" y="56" width="8" height="6" fill="{BROWN}" {SW}/>
<path d="M32 1 L33.8 5.4 L38.5 5.6 L34.8 8.5 L36 13 L32 10.4 L28 13 L29.2 8.5 L25.5 5.6 L30.2 5.4 Z" fill="{YELLOW}" {SW}/>
<circle cx="26" cy="30" r="2.3" fill="{RED}"/><circle cx="37" cy="36" r="2.3" fill="{YELLOW}"/><circle cx="24" cy="47" r="2.3" fill="{BLUE}"/>
<circle cx="41" cy="50" r="2.3" fill="{RED}"/><circle cx="33" cy="22" r="2" fill="{BLUE}"/>''', 64)
svg('holiday1', ''.join(f'<g transform="rotate({a} 32 32)"><path d="M32 6 V58 M32 14 L26 8 M32 14 L38 8 M32 50 L26 56 M32 50 L38 56" fill="none" stroke="{BLUE}" stroke-width="3.2" stroke-linecap="round"/></g>' for a in (0,60,120)) + f'<circle cx="32" cy="32" r="4" fill="{LBLUE}" stroke="{BLUE}" stroke-width="2"/>', 64)
svg('holiday2', f'''<path d="M32 36 C30 46 30 52 32 62" fill="none" stroke="{GREEN}" stroke-width="3"/>
<path d="M31 50 C24 44 18 46 16 48 C22 52 27 52 31 50 Z" fill="{GREEN}" {SW}/>
''' + ''.join(f'<ellipse cx="32" cy="14" rx="7" ry="11" transform="rotate({a} 32 26)" fill="#f48fb1" {SW}/>' for a in (0,72,144,216,288)) + f'''
<circle cx="32" cy="26" r="6" fill="{YELLOW}" {SW}/>
<text x="52" y="22" font-family="DejaVu Sans, sans-serif" font-size="18" font-weight="bold" text-anchor="middle" fill="{RED}">8</text>''', 64)
svg('holiday3', f'''<path d="M32 4 L39.6 23.5 L60.5 24.7 L44.3 37.9 L49.6 58.1 L32 46.8 L14.4 58.1 L19.7 37.9 L3.5 24.7 L24.4 23.5 Z" fill="{RED}" stroke="#8e1b18" stroke-width="2" stroke-linejoin="round"/>
<path d="M32 14 L35.6 25 L47 25 L37.8 31.7 L41.3 42.6 L32 35.9 L22.7 42.6 L26.2 31.7 L17 25 L28.4 25 Z" fill="#ef6c57"/>''', 64)
svg('holiday4', f'''<circle cx="32" cy="34" r="24" fill="{YELLOW}" {SW}/>
<path d="M12 20 L8 4 L24 14 L32 2 L40 14 L56 4 L52 20 Z" fill="{PURPLE}" {SW}/>
<circle cx="8" cy="4" r="3" fill="{RED}"/><circle cx="32" cy="2" r="3" fill="{GREEN}"/><circle cx="56" cy="4" r="3" fill="{RED}"/>
<circle cx="24" cy="31" r="3" fill="{INK}"/><path d="M36 31 Q40 27 44 31" fill="none" stroke="{INK}" stroke-width="2.5" stroke-linecap="round"/>
<path d="M20 40 Q32 54 44 40" fill="{PAPER}" stroke="{INK}" stroke-width="2" stroke-linejoin="round"/>''', 64)
# list windows: a record
svg('record', f'''<rect x="7" y="4" width="18" height="24" rx="2" fill="{PAPER}" {SW}/>
<path d="M11 10 H21 M11 15 H21 M11 20 H17" stroke="{BLUE}" stroke-width="1.6" stroke-linecap="round"/>''')
# background of the sign-in window, 480 x 275
with open(os.path.join(D,'splash_background.svg'),'w') as f:
    shelves=''.join(f'<rect x="{300+i*34}" y="{150+((i*7)%3)*4}" width="26" height="{34-((i*5)%3)*6}" rx="2" fill="#ffffff" fill-opacity="0.10"/>' for i in range(5))
    f.write(f'''<svg xmlns="http://www.w3.org/2000/svg" width="480" height="275" viewBox="0 0 480 275">
<defs><linearGradient id="bg" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#1f4f8f"/><stop offset="1" stop-color="#0f2b52"/></linearGradient>
<linearGradient id="band" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ffffff" stop-opacity="0.16"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient></defs>
<rect width="480" height="275" fill="url(#bg)"/>
<path d="M0 210 C120 170 260 250 480 190 V275 H0 Z" fill="#ffffff" fill-opacity="0.06"/>
<path d="M0 235 C150 200 300 275 480 225 V275 H0 Z" fill="#ffffff" fill-opacity="0.06"/>
<rect x="0" y="18" width="300" height="54" fill="url(#band)"/>
{shelves}
<path d="M296 192 H470" stroke="#ffffff" stroke-opacity="0.18" stroke-width="3"/>
<rect x="22" y="26" width="38" height="38" rx="8" fill="{BLUE}"/>
<path d="M30 35 L41 56 L52 35" fill="none" stroke="#ffffff" stroke-width="4.5" stroke-linecap="round" stroke-linejoin="round"/><circle cx="41" cy="36" r="3" fill="{YELLOW}"/>
<text x="72" y="58" font-family="DejaVu Sans, sans-serif" font-size="30" font-weight="bold" fill="#ffffff" letter-spacing="3">ВЕЛМАР</text>
<text x="74" y="80" font-family="DejaVu Sans, sans-serif" font-size="11" fill="#cfe0f7">торговля и склад</text>
<rect x="0" y="0" width="480" height="275" fill="none" stroke="#0a1e3a" stroke-width="2"/>
</svg>
''')
