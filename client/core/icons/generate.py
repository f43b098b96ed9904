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

box = lambda x,y,w,h: f'''<path d="M{x} {y+h*0.25} L{x+w/2} {y} L{x+w} {y+h*0.25} L{x+w} {y+h*0.8} L{x+w/2} {y+h} L{x} {y+h*0.8} Z" fill="{LBROWN}" {SW}/>
<path d="M{x} {y+h*0.25} L{x+w/2} {y+h*0.45} L{x+w} {y+h*0.25} M{x+w/2} {y+h*0.45} L{x+w/2} {y+h}" fill="none" {SW}/>'''
cart = lambda c: f'''<path d="M3 6 H7 L10 20 H25 L28 10 H8.5" fill="{c}" fill-opacity="0.25" {SW}/>
<circle cx="12" cy="25" r="2.2" fill="{PAPER}" {SW}/><circle cx="23" cy="25" r="2.2" fill="{PAPER}" {SW}/>'''

svg('journal', f'''<rect x="6" y="3" width="20" height="26" rx="2" fill="{BLUE}" {SW}/>
<rect x="9" y="6" width="14" height="20" rx="1" fill="{PAPER}" stroke="none"/>
<path d="M11 10 H21 M11 14 H21 M11 18 H21 M11 22 H17" stroke="{GREY}" stroke-width="1.5" stroke-linecap="round"/>
<path d="M6 8 H4 M6 14 H4 M6 20 H4" {SW}/>''')
svg('sale', cart(GREEN) + f'''<path d="M15 3 V11 M12 8 L15 11 L18 8" fill="none" stroke="{GREEN}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>''')
svg('return', cart(ORANGE) + f'''<path d="M21 9 H14 M17 6 L14 9 L17 12" fill="none" stroke="{ORANGE}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>''')
svg('supply', box(5,10,22,20) + f'''<path d="M16 1 V10 M12.5 6.5 L16 10 L19.5 6.5" fill="none" stroke="{GREEN}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>''')
svg('revaluation', f'''<path d="M4 15 L15 4 H25 V14 L14 25 Z" fill="{YELLOW}" {SW}/><circle cx="21" cy="8" r="1.8" fill="{PAPER}" {SW}/>
<path d="M24 20 V30 M21 27 L24 30 L27 27" fill="none" stroke="{RED}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M29 30 V20 M26.5 23 L29 20 L31.5 23" fill="none" stroke="{GREEN}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>''')
svg('writeoff', box(3,8,22,20) + f'''<circle cx="24" cy="9" r="6.5" fill="{RED}" {SW}/><path d="M21 6 L27 12 M27 6 L21 12" stroke="{PAPER}" stroke-width="2" stroke-linecap="round"/>''')
svg('pack', box(4,8,24,22) + f'''<path d="M10 10.5 L22 17 V30" fill="none" stroke="{RED}" stroke-width="2.4"/><path d="M22 6 L10 12.5" stroke="{RED}" stroke-width="2.4"/>
<path d="M16 8 C12 2 8 4 11 8 Z M16 8 C20 2 24 4 21 8 Z" fill="{RED}" {SW}/>''')
svg('sample', f'''<rect x="5" y="5" width="22" height="24" rx="2" fill="{PAPER}" stroke="{INK}" stroke-width="1.5" stroke-dasharray="3 2"/>
<rect x="11" y="2" width="10" height="5" rx="1.5" fill="{GREY}" {SW}/>''' + box(9,11,14,14))
svg('goods', box(3,14,13,15) + box(16,14,13,15) + box(9.5,2,13,14))
svg('units', f'''<rect x="2" y="19" width="28" height="8" rx="1" fill="{YELLOW}" {SW}/>
<path d="M6 19 V23 M10 19 V22 M14 19 V24 M18 19 V22 M22 19 V23 M26 19 V22" {SW}/>
<path d="M9 16 L11 5 H21 L23 16 Z" fill="{GREY}" {SW}/><path d="M14 5 A2 2 0 0 1 18 5" fill="none" {SW}/>
<text x="16" y="14" font-family="DejaVu Sans, sans-serif" font-size="6" font-weight="bold" text-anchor="middle" fill="{PAPER}">kg</text>''')
svg('warranty', f'''<path d="M16 2 L27 6 V15 C27 22 22 27 16 30 C10 27 5 22 5 15 V6 Z" fill="{GREEN}" {SW}/>
<path d="M10.5 16 L14.5 20 L22 11" fill="none" stroke="{PAPER}" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>''')
svg('suppliers', f'''<rect x="2" y="9" width="17" height="13" fill="{BLUE}" {SW}/>
<path d="M19 13 H25 L29 18 V22 H19 Z" fill="{LBLUE}" {SW}/><path d="M21 14.5 H24.5 L26.5 17.5 H21 Z" fill="{PAPER}" {SW}/>
<circle cx="8" cy="24" r="2.6" fill="{PAPER}" {SW}/><circle cx="24" cy="24" r="2.6" fill="{PAPER}" {SW}/>''')
person = lambda x,y,s,c: f'''<circle cx="{x}" cy="{y}" r="{4*s}" fill="{c}" {SW}/><path d="M{x-8*s} {y+14*s} C{x-8*s} {y+6*s} {x+8*s} {y+6*s} {x+8*s} {y+14*s} Z" fill="{c}" {SW}/>'''
svg('buyers', person(21,9,0.8,LBLUE) + person(12,11,1.0,BLUE))
svg('myorg', f'''<rect x="6" y="4" width="14" height="25" fill="{LBLUE}" {SW}/><rect x="20" y="13" width="8" height="16" fill="{BLUE}" {SW}/>
<path d="M9.5 8 H11.5 M14.5 8 H16.5 M9.5 12 H11.5 M14.5 12 H16.5 M9.5 16 H11.5 M14.5 16 H16.5 M9.5 20 H11.5 M14.5 20 H16.5" stroke="{INK}" stroke-width="2"/>
<rect x="11" y="23" width="4" height="6" fill="{PAPER}" {SW}/><path d="M3 29 H30" {SW}/>''')
svg('pricelabel', f'''<path d="M3 10 L10 3 H29 V21 H10 Z" fill="{YELLOW}" {SW}/><circle cx="8.5" cy="12" r="1.8" fill="{PAPER}" {SW}/>
<path d="M14 7 V17 M16 7 V17 M19 7 V17 M20.5 7 V17 M23 7 V17 M25.5 7 V17" stroke="{INK}" stroke-width="1.2"/>
<path d="M10 25 H29 M10 29 H22" stroke="{GREY}" stroke-width="2" stroke-linecap="round"/>''')
svg('pricelist', f'''<path d="M6 2 H20 L26 8 V30 H6 Z" fill="{PAPER}" {SW}/><path d="M20 2 V8 H26" fill="none" {SW}/>
<path d="M9 12 H17 M9 16 H17 M9 20 H17 M9 24 H17" stroke="{GREY}" stroke-width="1.5" stroke-linecap="round"/>
<path d="M20 12 H23 M20 16 H23 M20 20 H23 M20 24 H23" stroke="{GREEN}" stroke-width="1.5" stroke-linecap="round"/>''')
svg('storeamount', f'''<path d="M3 29 V4 M29 29 V4 M3 15 H29 M3 28 H29" {SW}/>''' + box(6,4,9,10) + box(16,5,9,9) + box(6,17,9,10) + f'''<rect x="18" y="21" width="8" height="6" fill="{LGREY}" {SW}/>''')
svg('reportsale', f'''<path d="M4 3 V28 H30" fill="none" {SW}/><rect x="7" y="19" width="5" height="8" fill="{LGREEN}" {SW}/>
<rect x="14" y="14" width="5" height="13" fill="{GREEN}" {SW}/><rect x="21" y="8" width="5" height="19" fill="{GREEN}" {SW}/>
<path d="M7 15 L14 9 L19 11 L27 3" fill="none" stroke="{ORANGE}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>''')
svg('reportneed', cart(BLUE) + f'''<circle cx="24" cy="8" r="6.5" fill="{ORANGE}" {SW}/><path d="M24 4.5 V9" stroke="{PAPER}" stroke-width="2.2" stroke-linecap="round"/><circle cx="24" cy="12" r="1.2" fill="{PAPER}"/>''')
svg('reportmove', box(10,10,12,12) + f'''<path d="M2 8 H12 M9 5 L12 8 L9 11" fill="none" stroke="{GREEN}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M20 25 H30 M27 22 L30 25 L27 28" fill="none" stroke="{RED}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>''')
svg('reportcashdesk', f'''<path d="M4 18 H28 V29 H4 Z" fill="{GREY}" {SW}/><path d="M6 10 H26 L28 18 H4 Z" fill="{LGREY}" {SW}/>
<rect x="9" y="3" width="14" height="5" fill="{PAPER}" {SW}/><rect x="11" y="12" width="10" height="3" fill="{GREEN}" stroke="none"/>
<path d="M10 23 H22" stroke="{INK}" stroke-width="1.5" stroke-linecap="round"/>''')
gear = lambda c: f'''<path d="M14 2 H18 L18.8 6 L22 7.6 L25.4 5.3 L28.2 8.1 L25.9 11.5 L27.2 14.6 L31 15.3 V19.3 L27.2 20 L25.9 23.1 L28.2 26.5 L25.4 29.3 L22 27 L18.8 28.3 L18 32 H14 L13.2 28.3 L10 27 L6.6 29.3 L3.8 26.5 L6.1 23.1 L4.8 20 L1 19.3 V15.3 L4.8 14.6 L6.1 11.5 L3.8 8.1 L6.6 5.3 L10 7.6 L13.2 6 Z" transform="translate(0,-1.3)" fill="{c}" {SW}/>
<circle cx="16" cy="16" r="4.5" fill="{PAPER}" {SW}/>'''
svg('settings', gear(GREY))
svg('barcode', f'''<path d="M3 6 H29 V20 H3 Z" fill="{PAPER}" {SW}/>
<path d="M6 9 V17 M8.5 9 V17 M10 9 V17 M13 9 V17 M14.5 9 V17 M17 9 V17 M19.5 9 V17 M21 9 V17 M23.5 9 V17 M26 9 V17" stroke="{INK}" stroke-width="1.3"/>
<path d="M1 13 H31" stroke="{RED}" stroke-width="1.5"/><path d="M11 23 H21 L19 29 H13 Z" fill="{GREY}" {SW}/>''')
svg('lock', f'''<path d="M10 14 V9 A6 6 0 0 1 22 9 V14" fill="none" stroke="{INK}" stroke-width="2.5"/>
<rect x="6" y="14" width="20" height="15" rx="2" fill="{YELLOW}" {SW}/><circle cx="16" cy="20" r="2.2" fill="{INK}"/><path d="M16 21 V25" stroke="{INK}" stroke-width="2"/>''')
svg('calc', f'''<rect x="6" y="2" width="20" height="28" rx="2.5" fill="{GREY}" {SW}/><rect x="9" y="5" width="14" height="6" rx="1" fill="{LGREEN}" {SW}/>
''' + ''.join(f'<rect x="{9+c*5}" y="{14+r*5}" width="4" height="3.5" rx="0.8" fill="{ORANGE if c==2 else PAPER}" stroke="{INK}" stroke-width="0.8"/>' for r in range(3) for c in range(3)))
svg('help', f'''<circle cx="16" cy="16" r="13" fill="{BLUE}" {SW}/>
<path d="M11.5 12.5 A4.5 4.5 0 1 1 17.5 16.7 C16.4 17.2 16 18 16 19.5" fill="none" stroke="{PAPER}" stroke-width="2.8" stroke-linecap="round"/><circle cx="16" cy="24" r="1.8" fill="{PAPER}"/>''')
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
# list windows: a record, and the new / edit / delete commands
svg('record', f'''<rect x="7" y="4" width="18" height="24" rx="2" fill="{PAPER}" {SW}/>
<path d="M11 10 H21 M11 15 H21 M11 20 H17" stroke="{BLUE}" stroke-width="1.6" stroke-linecap="round"/>''')
svg('item_new', f'''<rect x="5" y="4" width="17" height="23" rx="2" fill="{PAPER}" {SW}/>
<circle cx="22" cy="22" r="7" fill="{GREEN}" {SW}/><path d="M22 18 V26 M18 22 H26" stroke="{PAPER}" stroke-width="2.2" stroke-linecap="round"/>''')
svg('item_edit', f'''<rect x="5" y="4" width="17" height="23" rx="2" fill="{PAPER}" {SW}/>
<path d="M14 24 L26 12 L29 15 L17 27 L13 28 Z" fill="{YELLOW}" {SW}/>''')
svg('item_delete', f'''<rect x="5" y="4" width="17" height="23" rx="2" fill="{PAPER}" {SW}/>
<circle cx="22" cy="22" r="7" fill="{RED}" {SW}/><path d="M19 19 L25 25 M25 19 L19 25" stroke="{PAPER}" stroke-width="2.2" stroke-linecap="round"/>''')
# import / export: a sheet with arrows in and out
svg('generate', f'''<rect x="9" y="4" width="16" height="24" rx="2" fill="{PAPER}" {SW}/>
<path d="M12 10 H22 M12 15 H22 M12 20 H18" stroke="{GREEN}" stroke-width="1.6" stroke-linecap="round"/>
<path d="M2 12 H9 M6 9 L9 12 L6 15" fill="none" stroke="{BLUE}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M25 22 H31 M28 19 L31 22 L28 25" fill="none" stroke="{ORANGE}" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>''')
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
